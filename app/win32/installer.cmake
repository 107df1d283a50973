# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows packages: an NSIS installer (64-bit, per user) and a portable .zip, both holding
# velumin.exe, velumin-query.exe, the console velumin-console.cmd and the sample workbook. `cpack` in
# the build folder makes them.
#
# The installer puts the programs under the user's own programs folder and gives the Start-menu
# shortcuts the user's Velumin folder ($PROFILE\Velumin) as their "Start in" folder: the program finds
# its workbook in the current directory, and the console runs velumin-query there. The folder is
# made on the installer's first run and gets the sample workbook only when it holds none, so
# reinstalling keeps the user's marks; the uninstaller removes what it installed and leaves that
# folder alone. The install folder keeps the sample under another name, so the program started
# there finds no workbook and says where the learner's folder is. Its pages, in English and Chinese,
# say where the word list lives and that uninstalling keeps it, and the last one offers to start.
#
# The portable .zip is a Velumin folder of its own: the sample under the workbook's name beside the
# programs, with the licence and a short readme in Chinese.

get_property(velumin_sample GLOBAL PROPERTY VELUMIN_SAMPLE_WORKBOOK)
set(velumin_workbook_name 新标准日本语初级词汇表.xls)
set(velumin_sample_name 示例词汇表.xls)
install(TARGETS velumin velumin-query RUNTIME DESTINATION .)
install(FILES ${velumin_sample} DESTINATION . RENAME ${velumin_sample_name})
install(FILES velumin-console.cmd DESTINATION .)

# Texts for Notepad: Windows line ends, and UTF-8 marked as such (a byte-order mark) when not ASCII.
function(velumin_windows_text source target bom)
  file(READ ${source} text)
  string(REGEX REPLACE "^<!--[^>]*-->\n+" "" text "${text}")  # the licence header of a Markdown file
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  if(bom)
    string(ASCII 239 187 191 mark)
    string(PREPEND text "${mark}")
  endif()
  file(WRITE ${target}.new "${text}")
  configure_file(${target}.new ${target} COPYONLY)  # rewritten only when it changes
endfunction()
set(velumin_portable ${CMAKE_BINARY_DIR}/portable)
velumin_windows_text(${PROJECT_SOURCE_DIR}/docs/使用指南.md ${velumin_portable}/使用指南.txt TRUE)
install(FILES ${velumin_portable}/使用指南.txt DESTINATION .)

# The .zip's own files: made here, put in by portable_zip.cmake, which CPack runs for the .zip alone
# (cpack_project.cmake) once everything is in its staging folder.
velumin_windows_text(${PROJECT_SOURCE_DIR}/COPYING ${velumin_portable}/COPYING.txt FALSE)
configure_file(使用说明.txt.in ${velumin_portable}/使用说明.md @ONLY)
velumin_windows_text(${velumin_portable}/使用说明.md ${velumin_portable}/使用说明.txt TRUE)
set(CPACK_VELUMIN_PORTABLE_FILES ${velumin_portable}/COPYING.txt ${velumin_portable}/使用说明.txt)
set(CPACK_VELUMIN_SAMPLE_NAME ${velumin_sample_name})
set(CPACK_VELUMIN_WORKBOOK_NAME ${velumin_workbook_name})
set(CPACK_VELUMIN_PORTABLE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/portable_zip.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cpack_project.cmake)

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
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  CreateDirectory '$PROFILE\\\\Velumin'
  IfFileExists '$PROFILE\\\\Velumin\\\\${velumin_workbook_name}' +2 0
    CopyFiles /SILENT '$INSTDIR\\\\${velumin_sample_name}' '$PROFILE\\\\Velumin\\\\${velumin_workbook_name}'
")
# A shortcut's working folder is the output path when it is made.
set(velumin_console_link "Velumin 命令行.lnk")
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  SetOutPath '$PROFILE\\\\Velumin'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Velumin.lnk' '$INSTDIR\\\\velumin.exe'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\${velumin_console_link}' '$INSTDIR\\\\velumin-console.cmd'
  SetOutPath '$INSTDIR'
")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Velumin.lnk'
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\${velumin_console_link}'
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
# A user without administrator rights would get the programs in the Documents folder.
string(REPLACE [[StrCpy $INSTDIR "$DOCUMENTS\@CPACK_PACKAGE_INSTALL_DIRECTORY@"]]
               [[StrCpy $INSTDIR "@CPACK_NSIS_INSTALL_ROOT@\@CPACK_PACKAGE_INSTALL_DIRECTORY@"]] velumin_nsis "${velumin_nsis}")
# English and Chinese pages (NSIS picks the user's language) with our own words: where the word list
# lives on the welcome page, the licence page's sentence matching its button, what to start on the
# finish page (with a start in the learner's folder), the folder kept on the uninstaller's page.
string(REGEX REPLACE "[ ]*!insertmacro MUI_LANGUAGE \"[A-Za-z]+\"[^\n]*\n" "" velumin_nsis "${velumin_nsis}")
macro(velumin_nsis_before anchor addition)
  string(FIND "${velumin_nsis}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "CPack's NSIS template changed: no '${anchor}' to put the installer's own pages at")
  endif()
  string(REPLACE "${anchor}" "${addition}${anchor}" velumin_nsis "${velumin_nsis}")
endmacro()
velumin_nsis_before("  !insertmacro MUI_PAGE_WELCOME\n" "  !define MUI_CUSTOMFUNCTION_GUIINIT VeluminGuiInit
  !define MUI_WELCOMEPAGE_TEXT \"$(VeluminWelcomeText)\"\n")
velumin_nsis_before("  @CPACK_NSIS_LICENSE_PAGE@\n" "  !define MUI_LICENSEPAGE_TEXT_BOTTOM \"$(VeluminLicenceBottom)\"\n")
velumin_nsis_before("  !insertmacro MUI_PAGE_FINISH\n" "  !define MUI_FINISHPAGE_TEXT \"$(VeluminFinishText)\"
  !define MUI_FINISHPAGE_RUN
  !define MUI_FINISHPAGE_RUN_FUNCTION VeluminStart\n")
velumin_nsis_before("  !insertmacro MUI_UNPAGE_CONFIRM\n" "  !define MUI_UNCONFIRMPAGE_TEXT_TOP \"$(VeluminUninstallText)\"\n")
velumin_nsis_before(";--------------------------------\n;Reserve Files\n" "  !insertmacro MUI_LANGUAGE \"English\"
  !insertmacro MUI_LANGUAGE \"SimpChinese\"
  !insertmacro MUI_LANGUAGE \"TradChinese\"
  !include /CHARSET=UTF8 \"${CMAKE_CURRENT_SOURCE_DIR}/installer_texts.nsh\"\n\n")
file(WRITE ${CMAKE_BINARY_DIR}/nsis-template/NSIS.template.in "${velumin_nsis}")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/nsis-template)

include(CPack)
