# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# What a release takes from project(VERSION) and NEWS.md: the release date, the version header the
# programs and the Windows resources include, the time stamp of reproducible packages, and the
# source tarball (`cmake --build BUILD --target dist`).

# The notice the Windows file properties show (REUSE-IgnoreStart: not this file's own notice)
set(VELUMIN_COPYRIGHT "Copyright (C) 2026 The Velumin developers")
# REUSE-IgnoreEnd

# NEWS.md has one "## VERSION (YYYY-MM-DD)" heading per release; the current version's date is the
# release date. A version without an entry there is not ready to be released.
file(READ ${PROJECT_SOURCE_DIR}/NEWS.md velumin_news)
string(REPLACE "." "\\." velumin_version_re "${PROJECT_VERSION}")
if(NOT velumin_news MATCHES "\n## ${velumin_version_re} \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)\n")
  message(FATAL_ERROR "NEWS.md has no heading \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for this version")
endif()
set(VELUMIN_RELEASE_DATE "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")

# Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
function(velumin_days_from_civil out year month day)
  math(EXPR y "${year}")
  if(month LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")  # dates after the year 0 only
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR mp "(${month} + 9) % 12")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# The time every file of a package carries: SOURCE_DATE_EPOCH when the caller sets it, else the
# commit's time in a git checkout, else (an unpacked source tarball) the time its files carry, which
# `git archive` set to the commit's: the same packages from the tarball as from the checkout.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VELUMIN_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE VELUMIN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT VELUMIN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt VELUMIN_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()

# One header with the version for C++ and for the Windows resource compiler.
configure_file(${PROJECT_SOURCE_DIR}/cmake/velumin_version.h.in ${PROJECT_BINARY_DIR}/generated/velumin_version.h @ONLY)
add_library(velumin_version INTERFACE)
target_include_directories(velumin_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The source tarball velumin-VERSION.tar.xz: exactly the files git tracks, as committed.
if(NOT CMAKE_CROSSCOMPILING)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DOUTPUT=${PROJECT_BINARY_DIR}/velumin-${PROJECT_VERSION}.tar.xz -DPREFIX=velumin-${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/Dist.cmake
    COMMENT "Making velumin-${PROJECT_VERSION}.tar.xz from the committed files"
    VERBATIM)
endif()
