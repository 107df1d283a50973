# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Logic that handles Text keeps every narrow literal in GB18030 (the GBK superset),
# so system texts compare byte for byte with what the workbook and the window hand over.
# Never use it on a target that includes Qt headers: Qt reads narrow literals as UTF-8.
function(velumin_gb18030 target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB18030)
endfunction()

# The folder of the locales the tests compile for themselves (velumin_locale), so that no test depends
# on which locales the machine has generated. Pass it as LOCPATH.
set(VELUMIN_LOCALES ${CMAKE_BINARY_DIR}/locales)

# Compiles NAME.UTF-8 (zh_CN, de_DE, C...) into VELUMIN_LOCALES with the build machine's localedef
# (under Wine too: Wine takes its locale from the Linux one), once however many tests need it. A
# failing localedef fails the build.
function(velumin_locale name)
  if(TARGET velumin_locale_${name})
    return()
  endif()
  find_program(VELUMIN_LOCALEDEF localedef REQUIRED)
  add_custom_command(OUTPUT ${VELUMIN_LOCALES}/${name}.UTF-8/LC_CTYPE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELUMIN_LOCALES}
    COMMAND ${VELUMIN_LOCALEDEF} -c -i ${name} -f UTF-8 ${VELUMIN_LOCALES}/${name}.UTF-8
    VERBATIM)
  add_custom_target(velumin_locale_${name} ALL DEPENDS ${VELUMIN_LOCALES}/${name}.UTF-8/LC_CTYPE)
endfunction()

# Every test is registered here, with a TIMEOUT (a hung test fails instead of stalling the run); call
# it only inside if(BUILD_TESTING).
#
#   velumin_test(NAME [GB18030] [OWN_MAIN]
#                [SOURCES file...] [LIBS lib...]   a GoogleTest program built from these; OWN_MAIN: the
#                                                  sources hold main() (the Qt tests' QApplication)
#                [COMMAND arg...]                  or a command: a script or a program built elsewhere
#                [DEFINITIONS NAME=value...]       compile definitions of the program
#                [DEPENDS target...]               targets built before the test runs (tools, files)
#                [TIMEOUT seconds]                 default 300
#                [ENVIRONMENT VAR=value...] [LOCALES name...] [RESOURCE_LOCK name] [WORKING_DIRECTORY dir])
#
# LOCALES compiles those locales (velumin_locale) and sets LOCPATH to them. A GoogleTest program knows
# the tests' Python as VELUMIN_PYTHON, but for the Windows build: its tests run under Wine, where no
# Linux program can be started.
function(velumin_test name)
  cmake_parse_arguments(T "GB18030;OWN_MAIN" "TIMEOUT;RESOURCE_LOCK;WORKING_DIRECTORY"
                        "SOURCES;LIBS;COMMAND;ENVIRONMENT;LOCALES;DEFINITIONS;DEPENDS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velumin_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(T_SOURCES AND T_COMMAND OR NOT T_SOURCES AND NOT T_COMMAND)
    message(FATAL_ERROR "velumin_test(${name}): give either SOURCES or COMMAND")
  endif()
  if(T_SOURCES)
    add_executable(${name} ${T_SOURCES})
    if(T_OWN_MAIN)
      target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
    else()
      target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    if(NOT WIN32)
      target_compile_definitions(${name} PRIVATE VELUMIN_PYTHON="${VELUMIN_PYTHON}")
    endif()
    if(T_GB18030)
      velumin_gb18030(${name})
    endif()
    if(T_DEFINITIONS)
      target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
    endif()
    set(T_COMMAND ${name})
  elseif(T_DEFINITIONS)
    message(FATAL_ERROR "velumin_test(${name}): DEFINITIONS need SOURCES")
  endif()
  if(T_DEPENDS)
    if(TARGET ${name})
      add_dependencies(${name} ${T_DEPENDS})
    else()
      # A command test: its targets join the default build.
      add_custom_target(${name}_depends ALL)
      add_dependencies(${name}_depends ${T_DEPENDS})
    endif()
  endif()
  if(T_WORKING_DIRECTORY)
    add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  else()
    add_test(NAME ${name} COMMAND ${T_COMMAND})
  endif()

  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  foreach(locale IN LISTS T_LOCALES)
    velumin_locale(${locale})
    if(TARGET ${name})
      add_dependencies(${name} velumin_locale_${locale})
    endif()
  endforeach()
  if(T_LOCALES)
    list(APPEND T_ENVIRONMENT "LOCPATH=${VELUMIN_LOCALES}")
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    # A GoogleTest program sets the same for itself before main, so that it runs alone as under ctest.
    # Not under Wine: there the variables are for the host's side of the process.
    if(TARGET ${name} AND NOT WIN32)
      set(setters "")
      foreach(entry IN LISTS T_ENVIRONMENT)
        string(FIND "${entry}" "=" at)
        string(SUBSTRING "${entry}" 0 ${at} variable)
        math(EXPR at "${at} + 1")
        string(SUBSTRING "${entry}" ${at} -1 value)
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(APPEND setters "  setenv(\"${variable}\", \"${value}\", 1);\n")
      endforeach()
      set(environment_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
      file(GENERATE OUTPUT ${environment_source} CONTENT
        "// Generated by velumin_test: the environment this test needs, as ctest gives it.\n#include <cstdlib>\n\nnamespace {\n[[maybe_unused]] const bool kEnvironmentSet = [] {\n${setters}  return true;\n}();\n}  // namespace\n")
      target_sources(${name} PRIVATE ${environment_source})
    endif()
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
endfunction()
