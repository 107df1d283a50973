# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows packages: an NSIS installer (64-bit, per user) and a portable .zip, both holding
# velumin.exe, velumin-query.exe and the sample workbook. `cpack` in the build folder makes them.
#
# The installer puts the programs under the user's own programs folder and gives the Start-menu
# shortcut the user's Velumin folder ($PROFILE\Velumin) as its "Start in" folder: the program finds
# its workbook in the current directory. The folder is made on the installer's first run and gets
# the sample workbook only when it holds none, so reinstalling keeps the user's marks; the
# uninstaller removes what it installed and leaves that folder alone.

get_property(velumin_sample GLOBAL PROPERTY VELUMIN_SAMPLE_WORKBOOK)
install(TARGETS velumin velumin-query RUNTIME DESTINATION .)
install(FILES ${velumin_sample} DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Velumin)
set(CPACK_PACKAGE_VENDOR Velumin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Velumin-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Velumin)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Velumin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Drill Japanese vocabulary from memory")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)  # the .zip unpacks to the three files, ready to run
# The installer's licence page shows the GPL (COPYING); Apps & features lists Velumin with the
# version (DisplayVersion), the vendor as publisher and velumin.exe's icon (DisplayIcon).
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)

set(CPACK_NSIS_PACKAGE_NAME Velumin)
set(CPACK_NSIS_DISPLAY_NAME Velumin)
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_INSTALLED_ICON_NAME velumin.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_SOURCE_DIR}/velumin.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_CURRENT_SOURCE_DIR}/velumin.ico)
set(velumin_workbook_name 新标准日本语初级词汇表.xls)
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  CreateDirectory '$PROFILE\\\\Velumin'
  IfFileExists '$PROFILE\\\\Velumin\\\\${velumin_workbook_name}' +2 0
    CopyFiles /SILENT '$INSTDIR\\\\${velumin_workbook_name}' '$PROFILE\\\\Velumin'
")
# A shortcut's working folder is the output path when it is made.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  SetOutPath '$PROFILE\\\\Velumin'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Velumin.lnk' '$INSTDIR\\\\velumin.exe'
  SetOutPath '$INSTDIR'
")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Velumin.lnk'
")

# CPack's own NSIS script, made 64-bit and Unicode (NSIS makes 32-bit installers by default) and
# per user throughout: no administrator rights asked for, shortcuts and registry under the user.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in velumin_nsis)
string(REPLACE "RequestExecutionLevel admin" "RequestExecutionLevel user" velumin_nsis "${velumin_nsis}")
string(REPLACE "SetShellVarContext all" "SetShellVarContext current" velumin_nsis "${velumin_nsis}")
string(REPLACE "; CPack install script designed for a nmake build" "Target amd64-unicode" velumin_nsis "${velumin_nsis}")
if(NOT velumin_nsis MATCHES "Target amd64-unicode" OR velumin_nsis MATCHES "RequestExecutionLevel admin")
  message(FATAL_ERROR "CPack's NSIS template changed: the installer would not be 64-bit and per user")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/nsis-template/NSIS.template.in "${velumin_nsis}")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/nsis-template)

include(CPack)
