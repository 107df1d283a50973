# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Read by cpack before each package: the portable .zip gets its own finishing touches
# (portable_zip.cmake) once its files are staged; the installer keeps the installed tree.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_VELUMIN_PORTABLE_SCRIPT})
endif()
