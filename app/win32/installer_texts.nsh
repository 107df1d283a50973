; SPDX-FileCopyrightText: 2026 The Velumin developers
;
; SPDX-License-Identifier: GPL-3.0-or-later

; The installer's own words, in its three languages, and the start from its last page. Included by
; the NSIS script that installer.cmake makes from CPack's, after the languages. The licence page's
; sentence names the button as the language's own button reads. CPack's script uses the first
; Modern UI, whose welcome and finish pages are InstallOptions pages: their texts take a line break
; as \r\n (a real one would end them) and a backslash as \\, so they name the folder through
; $VeluminFolderText, which VeluminGuiInit makes before any page shows.

Var VeluminFolderText

LangString VeluminWelcomeText ${LANG_ENGLISH} "This wizard installs $(^NameDA) for you alone; it needs no administrator rights.\r\n\r\nYour word list, with the words you mark as easily forgotten, lives in your Velumin folder:\r\n$VeluminFolderText\\新标准日本语初级词汇表.xls\r\nThe installer puts the sample word list there only when the folder holds none. Reinstalling and uninstalling leave that folder as it is.\r\n\r\nClick Next to continue."
LangString VeluminWelcomeText ${LANG_SIMPCHINESE} "此向导将为您（仅当前用户）安装 $(^NameDA)，不需要管理员权限。\r\n\r\n您的单词表（连同您标记的易忘词）保存在您的 Velumin 文件夹中：\r\n$VeluminFolderText\\新标准日本语初级词汇表.xls\r\n只有当这个文件夹里还没有单词表时，安装程序才会放入示例词汇表。重新安装或卸载都不会改动这个文件夹。\r\n\r\n点击 [下一步(N)] 继续。"
LangString VeluminWelcomeText ${LANG_TRADCHINESE} "此精靈將為您（僅目前使用者）安裝 $(^NameDA)，不需要系統管理員權限。\r\n\r\n您的單字表（連同您標記的易忘詞）儲存在您的 Velumin 資料夾中：\r\n$VeluminFolderText\\新标准日本语初级词汇表.xls\r\n只有當這個資料夾裡還沒有單字表時，安裝程式才會放入範例詞彙表。重新安裝或解除安裝都不會變更這個資料夾。\r\n\r\n按「下一步(N)」繼續。"

LangString VeluminLicenceBottom ${LANG_ENGLISH} "If you accept the terms of the agreement, click I Agree to continue. You must accept the agreement to install $(^NameDA)."
LangString VeluminLicenceBottom ${LANG_SIMPCHINESE} "如果您接受许可证的条款，请点击 [我接受(I)] 继续安装。您必须接受许可证才能安装 $(^NameDA)。"
LangString VeluminLicenceBottom ${LANG_TRADCHINESE} "如果接受協議的條款，按 [我同意(A)] 繼續安裝。必須要接受協議才能安裝 $(^NameDA)。"

LangString VeluminFinishText ${LANG_ENGLISH} "$(^NameDA) has been installed.\r\n\r\nStart it from the Start menu with Velumin: it drills the word list in $VeluminFolderText. The entry Velumin 命令行 opens a console in that folder, where velumin-query runs.\r\n\r\nClick Finish to close Setup."
LangString VeluminFinishText ${LANG_SIMPCHINESE} "$(^NameDA) 已经安装好了。\r\n\r\n以后请从「开始」菜单中的“Velumin”启动，它背默 $VeluminFolderText 中的单词表。“Velumin 命令行”会在这个文件夹中打开命令提示符，可以在那里运行 velumin-query。\r\n\r\n点击 [完成(F)] 关闭安装程序。"
LangString VeluminFinishText ${LANG_TRADCHINESE} "$(^NameDA) 已經安裝完成。\r\n\r\n以後請從「開始」功能表中的「Velumin」啟動，它背默 $VeluminFolderText 中的單字表。「Velumin 命令行」會在這個資料夾中開啟命令提示字元，可以在那裡執行 velumin-query。\r\n\r\n按 [完成(F)] 關閉安裝程式。"

LangString VeluminUninstallText ${LANG_ENGLISH} "$(^NameDA) will be removed from your computer. Your Velumin folder, $PROFILE\Velumin, with your word list and the words you marked, is kept."
LangString VeluminUninstallText ${LANG_SIMPCHINESE} "将从本机卸载 $(^NameDA)。您的 Velumin 文件夹 $PROFILE\Velumin（其中的单词表和易忘词）会保留。"
LangString VeluminUninstallText ${LANG_TRADCHINESE} "將從電腦解除安裝 $(^NameDA)。您的 Velumin 資料夾 $PROFILE\Velumin（其中的單字表和易忘詞）會保留。"

; The start from the last page: in the learner's folder, as the Start-menu shortcut starts it.
Function VeluminStart
  SetOutPath "$PROFILE\Velumin"
  Exec '"$INSTDIR\velumin.exe"'
FunctionEnd

; $PROFILE\Velumin with every backslash doubled, for the InstallOptions pages.
Function VeluminGuiInit
  Push $0
  Push $1
  StrCpy $0 "$PROFILE\Velumin"
  StrCpy $VeluminFolderText ""
  next:
    StrCpy $1 $0 1
    StrCmp $1 "" done
    StrCpy $0 $0 "" 1
    StrCmp $1 "\" 0 +2
      StrCpy $1 "\\"
    StrCpy $VeluminFolderText "$VeluminFolderText$1"
    Goto next
  done:
  Pop $1
  Pop $0
FunctionEnd
