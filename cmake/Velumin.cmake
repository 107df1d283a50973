# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Logic that handles Text keeps every narrow literal in GB18030 (the GBK superset),
# so system texts compare byte for byte with what the workbook and the window hand over.
# Never use it on a target that includes Qt headers: Qt reads narrow literals as UTF-8.
function(velumin_gb18030 target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB18030)
endfunction()

# A GoogleTest executable registered with CTest; call it only inside if(BUILD_TESTING). It knows the
# tests' Python as VELUMIN_PYTHON, but for the Windows build: its tests run under Wine, where no
# Linux program can be started.
function(velumin_test name)
  cmake_parse_arguments(T "GB18030" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(NOT WIN32)
    target_compile_definitions(${name} PRIVATE VELUMIN_PYTHON="${VELUMIN_PYTHON}")
  endif()
  if(T_GB18030)
    velumin_gb18030(${name})
  endif()
  add_test(NAME ${name} COMMAND ${name})
endfunction()
