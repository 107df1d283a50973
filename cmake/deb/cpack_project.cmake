# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Read by cpack before it makes a package. CPack's DEB generator dates the control members by
# SOURCE_DATE_EPOCH; without it from the caller, the time the configure step chose.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND DEFINED CPACK_VELUMIN_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_VELUMIN_SOURCE_DATE_EPOCH})
endif()
