@echo off
rem SPDX-FileCopyrightText: 2026 The Velumin developers
rem
rem SPDX-License-Identifier: GPL-3.0-or-later

rem A console for velumin-query: the Start-menu entry opens it in the learner's Velumin folder, a
rem double-click in the folder it lies in. velumin-query lies beside this file. ASCII only: cmd reads
rem a batch file in the console's code page.
title Velumin
set "PATH=%~dp0;%PATH%"
velumin-query --help
cmd /k
