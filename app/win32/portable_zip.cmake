# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by cpack for the portable .zip, after its files are staged: the unpacked folder is the
# learner's Velumin folder, so the sample takes the workbook's name beside the programs, and the
# licence and the short readme join them.
file(GLOB_RECURSE velumin_staged_sample "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_VELUMIN_SAMPLE_NAME}")
list(LENGTH velumin_staged_sample velumin_found)
if(NOT velumin_found EQUAL 1)
  message(FATAL_ERROR "the .zip's staging folder ${CPACK_TEMPORARY_INSTALL_DIRECTORY} holds ${velumin_found} samples")
endif()
get_filename_component(velumin_staged ${velumin_staged_sample} DIRECTORY)
file(RENAME ${velumin_staged_sample} ${velumin_staged}/${CPACK_VELUMIN_WORKBOOK_NAME})
file(COPY ${CPACK_VELUMIN_PORTABLE_FILES} DESTINATION ${velumin_staged})
