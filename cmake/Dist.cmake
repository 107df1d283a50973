# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# cmake -DSOURCE_DIR=... -DOUTPUT=....tar.xz -DPREFIX=velumin-VERSION -P Dist.cmake
# The source tarball: `git archive` of HEAD, so it holds exactly the tracked files (no .git, no build
# folders, no caches) with the commit's time on every file, compressed by xz on one thread (the same
# bytes on every run). Uncommitted changes would be left out silently, so they stop it.
find_package(Git REQUIRED)
find_program(XZ xz REQUIRED)
execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE changes RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dist needs a git checkout: ${SOURCE_DIR} is none")
endif()
if(changes)
  message(FATAL_ERROR "commit or stash these changes first; the tarball holds what is committed:\n${changes}")
endif()
execute_process(COMMAND ${GIT_EXECUTABLE} archive --format=tar --prefix=${PREFIX}/ HEAD
                COMMAND ${XZ} -9 -T1 -c
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_FILE ${OUTPUT}.part RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "git archive | xz failed: ${results}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
message(STATUS "Made ${OUTPUT}")
