# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# cmake -DSOURCE=<workbook> -DFOLDER=<dir> -P copy_workbook_once.cmake
# Puts a copy of the workbook into FOLDER under the name the program looks for, unless one is there.
set(target "${FOLDER}/新标准日本语初级词汇表.xls")
if(NOT EXISTS "${target}")
  file(MAKE_DIRECTORY "${FOLDER}")
  file(COPY_FILE "${SOURCE}" "${target}")
  message(STATUS "Copied the sample workbook to ${target}")
endif()
