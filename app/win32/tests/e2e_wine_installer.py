# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows packages under Wine: cpack makes the installer and the portable .zip; the installer runs
# silently (/S) and installs the programs, the Start-menu shortcuts and the user's Velumin folder with
# the sample workbook; the program started from the shortcut's folder finds its workbook and marks a
# word there, started in the install folder it finds none there and names the user's folder; the
# console shortcut opens cmd in that folder with velumin-query at hand; a second install keeps that
# workbook; the uninstaller removes the programs and the shortcuts and leaves the workbook; the .zip
# unpacked anywhere runs as it is, with its licence and readme. The installer of the project's
# version has a licence page whose sentence names its button, pages that tell where the word list
# lives and that uninstalling keeps it, a start on its last page, and writes the Apps & features
# entry.
#
# Usage: e2e_wine_installer.py CPACK BUILD_DIR SHORTCUT_PROBE_EXE WINDOW_PROBE_EXE SAMPLE_WORKBOOK VERSION
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tests"))
from e2e_support import MARKED, NAME, check, fail, flags, run, start, wait_for, window_of, work, xdo  # noqa: E402

CPACK = sys.argv[1]
BUILD, SHORTCUT_PROBE, PROBE, SAMPLE = map(os.path.realpath, sys.argv[2:6])
VERSION = sys.argv[6]
SAMPLE_NAME, GUIDE, CONSOLE_LINK = "示例词汇表.xls", "使用指南.txt", "Velumin 命令行.lnk"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velumin"
CHOOSE, BUILD_DRILL = (48, 396), (136, 396)


def wine_output(*args):
    # through a file: a Wine service started by the call would hold a pipe open
    with tempfile.TemporaryFile(dir=work) as out:
        subprocess.run(["wine", *args], stdout=out, stderr=subprocess.DEVNULL, timeout=60)
        out.seek(0)
        return out.read().decode("utf-8", "replace").strip()


def unix_path(windows_path):
    return wine_output("winepath", "-u", windows_path)


def digest(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


def first_flag(path):
    """The first word's 易忘词库 cell as (type, value)."""
    sheet = xlrd.open_workbook(path).sheet_by_name("sheet1")
    return flags(path)[int(sheet.cell_value(1, 0))]


def probe():
    try:
        return json.loads(wine_output(PROBE))
    except ValueError:
        return {}


def active_main():
    m = probe().get("main", {})
    return m if m.get("active") else None


def settled_main(seconds=5.0):
    """The main window once it has handled what it was sent: active, two readings in a row alike."""
    last = [None]

    def same():
        now = active_main()
        agreed = now is not None and now == last[0]
        last[0] = now
        return agreed
    wait_for(same, seconds, step=0)
    return last[0]


def console_says(link, folder, commands):
    """What the console shortcut's batch file prints in `folder` with `commands` typed into it (cmd
    reads them from a file in the console's code page: ASCII only)."""
    typed = os.path.join(work, "typed.txt")
    with open(typed, "w", newline="\r\n") as f:
        f.write("\n".join(commands + ["exit"]) + "\n")
    with open(typed, "rb") as stdin, tempfile.TemporaryFile(dir=work) as out:
        subprocess.run(["wine", "cmd", "/c", link["target"]], cwd=folder, stdin=stdin, stdout=out,
                       stderr=subprocess.DEVNULL, timeout=60, env=dict(os.environ, LANG="C.UTF-8"))
        out.seek(0)
        return out.read().decode("utf-8", "replace")


def missing_workbook_box(exe, folder):
    """Starts the program in `folder`, which holds no workbook: the texts of the box it shows, and
    its exit code once Return has closed the box."""
    p = start(["wine", exe], cwd=folder, env=dict(os.environ, LANG="C.UTF-8"), stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
    found = wait_for(lambda: (lambda f: f if f.get("others") else None)(probe()), 20) or {}
    boxes = found.get("others", [])
    bid = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^错误：$").split()[:1], 20)
    if bid:
        xdo("windowactivate", "--sync", bid[0])
        wait_for(lambda: xdo("getactivewindow").strip() == bid[0], 5)
    xdo("key", "Return")
    try:
        code = p.wait(15)
    except subprocess.TimeoutExpired:
        code = None
    return [t for box in boxes for t in box.get("texts", [])], code


def run_program(exe, folder, mark):
    """Starts the program in `folder`; returns the count it shows. With `mark`, builds a drill of
    the whole sample and marks its first word with Up. Ends it with Esc."""
    p = start(["wine", exe], cwd=folder, env=dict(os.environ, LANG="C.UTF-8"), stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
    wid = window_of(p.pid, "^Velumin$", 15)
    if not wid:
        fail("%s in %s: no window" % (exe, folder))
        return None
    main = wait_for(active_main, 10) or {}
    count = main.get("controls", {}).get("标签_已选数量", {}).get("text")
    check(not probe().get("others"), "%s in %s: a message box" % (exe, folder))
    if mark:
        for x, y in (CHOOSE, BUILD_DRILL):
            xdo("mousemove", "--window", wid, "--sync", x, y, "click", "1")
            settled_main()
        check(wait_for(lambda: (active_main() or {}).get("controls", {}).get("标签_背默进度", {}).get("text", "")
                       .startswith("1/"), 20), "no drill built")
        xdo("key", "Up")
        check(wait_for(lambda: (active_main() or {}).get("controls", {}).get("标签_易忘词", {}).get("text") ==
                       "已加入易忘词库", 10), "Up did not mark the first word")
    xdo("key", "Escape")
    try:
        check(p.wait(10) == 0, "%s: exit code not 0" % exe)
    except subprocess.TimeoutExpired:
        fail("%s: Esc did not end it" % exe)
    return count


def main():
    # The packages.
    packages = os.path.join(work, "packages")
    made = subprocess.run([CPACK, "-B", packages], cwd=BUILD, capture_output=True, text=True)
    if not check(made.returncode == 0, "cpack failed:\n%s%s" % (made.stdout, made.stderr)):
        return
    installer = glob.glob(os.path.join(packages, "Velumin-%s-win64.exe" % VERSION))
    portable = glob.glob(os.path.join(packages, "Velumin-%s-win64.zip" % VERSION))
    if not check(len(installer) == 1 and len(portable) == 1, "packages: %r" % os.listdir(packages)):
        return
    script = glob.glob(os.path.join(packages, "_CPack_Packages", "*", "NSIS", "project.nsi"))
    nsi = open(script[0], encoding="utf-8").read() if script else ""
    check(re.search(r'^\s*!insertmacro MUI_PAGE_LICENSE ".*COPYING"', nsi, re.M),
          "the installer has no licence page with COPYING")
    # The pages' own words (installer_texts.nsh): each page's define stands right before its page, the
    # texts exist in every language the installer has, and the licence sentences name the buttons
    # the language files give (SimpChinese 我接受(&I), TradChinese 我同意(&A)).
    languages = re.findall(r'^\s*!insertmacro MUI_LANGUAGE "(\w+)"', nsi, re.M)
    check(languages == ["English", "SimpChinese", "TradChinese"], "installer languages %r" % languages)
    for define, page in (("MUI_WELCOMEPAGE_TEXT", "MUI_PAGE_WELCOME"), ("MUI_LICENSEPAGE_TEXT_BOTTOM", "MUI_PAGE_LICENSE"),
                         ("MUI_FINISHPAGE_RUN_FUNCTION VeluminStart", "MUI_PAGE_FINISH"),
                         ("MUI_UNCONFIRMPAGE_TEXT_TOP", "MUI_UNPAGE_CONFIRM")):
        check(re.search(r"!define %s\b[^\n]*\n(\s*!define [^\n]*\n)*\s*!insertmacro %s\b" % (define, page), nsi),
              "no %s before %s" % (define, page))
    texts_file = re.search(r'!include /CHARSET=UTF8 "([^"]*installer_texts.nsh)"', nsi)
    texts = open(texts_file.group(1), encoding="utf-8").read() if texts_file else ""
    for name in ("VeluminWelcomeText", "VeluminLicenceBottom", "VeluminFinishText", "VeluminUninstallText"):
        got = sorted(re.findall(r"^LangString %s \$\{LANG_(\w+)\}" % name, texts, re.M))
        check(got == ["ENGLISH", "SIMPCHINESE", "TRADCHINESE"], "%s in %r" % (name, got))
    # The welcome and finish pages are InstallOptions pages (CPack's script uses the first Modern UI):
    # a real line break ends their text, and a backslash starts an escape, so they break lines with
    # \r\n and name the folder with its backslashes doubled ($VeluminFolderText).
    for name, folder in (("VeluminWelcomeText", "$VeluminFolderText"), ("VeluminFinishText", "$VeluminFolderText"),
                         ("VeluminUninstallText", "$PROFILE\\Velumin")):
        for line in re.findall(r"^LangString %s .*$" % name, texts, re.M):
            check(folder in line, "%s does not name the Velumin folder: %s" % (name, line))
            if folder != "$PROFILE\\Velumin":
                check("$\\r" not in line and "$\\n" not in line and "$PROFILE" not in line,
                      "%s breaks its InstallOptions page: %s" % (name, line))
    nlf = "/usr/share/nsis/Contrib/Language files/%s.nlf"
    for lang, button in (("SIMPCHINESE", "SimpChinese"), ("TRADCHINESE", "TradChinese")):
        lines = open(nlf % button, encoding="utf-8-sig").read().splitlines()
        agree = lines[lines.index("# ^AgreeBtn") + 1].replace("&", "")
        sentence = re.search(r"^LangString VeluminLicenceBottom \$\{LANG_%s\} (.*)$" % lang, texts, re.M)
        check(sentence and "[%s]" % agree in sentence.group(1), "%s licence sentence does not name [%s]" % (lang, agree))

    profile = wine_output("cmd", "/c", "echo %USERPROFILE%")
    programs = wine_output("cmd", "/c", "echo %LOCALAPPDATA%") + "\\Programs\\Velumin"
    start_menu = wine_output("cmd", "/c", "echo %APPDATA%") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Velumin"
    folder_u, programs_u, menu_u = (unix_path(p) for p in (profile + "\\Velumin", programs, start_menu))
    for leftover in (folder_u, programs_u, menu_u):  # an earlier run's, in this test's own prefix
        shutil.rmtree(leftover, ignore_errors=True)
    workbook_u = os.path.join(folder_u, NAME)

    # First install: programs, shortcut, the user's folder with the sample.
    check(subprocess.run(["wine", installer[0], "/S"], timeout=120).returncode == 0, "installer failed")
    installed = sorted(os.listdir(programs_u)) if os.path.isdir(programs_u) else []
    check(installed == sorted(["Uninstall.exe", "velumin.exe", "velumin-query.exe", "velumin-console.cmd", SAMPLE_NAME,
                               GUIDE]), "installed %r" % installed)
    check(digest(os.path.join(programs_u, SAMPLE_NAME)) == digest(SAMPLE), "the install folder's sample")
    check(os.path.isfile(workbook_u) and digest(workbook_u) == digest(SAMPLE), "no sample workbook in %s" % folder_u)
    entry = wine_output("reg", "query", UNINSTALL_KEY)
    for name, value in (("DisplayName", "Velumin"), ("DisplayVersion", VERSION), ("Publisher", "Velumin"),
                        ("DisplayIcon", programs + "\\velumin.exe")):
        check(re.search(r"^\s*%s\s+REG_SZ\s+%s\s*$" % (name, re.escape(value)), entry, re.M),
              "Apps & features: no %s %s in\n%s" % (name, value, entry))
    link = json.loads(wine_output(SHORTCUT_PROBE, start_menu + "\\Velumin.lnk") or "{}")
    check(link == {"target": programs + "\\velumin.exe", "folder": profile + "\\Velumin"}, "shortcut %r" % link)

    # The console: cmd in the user's folder, velumin-query found there (its help first).
    console = json.loads(wine_output(SHORTCUT_PROBE, start_menu + "\\" + CONSOLE_LINK) or "{}")
    check(console == {"target": programs + "\\velumin-console.cmd", "folder": profile + "\\Velumin"},
          "console shortcut %r" % console)
    said = console_says(console, folder_u, ["cd", "velumin-query --version"])
    check("velumin-query --check" in said, "the console did not start with velumin-query's help:\n%s" % said)
    check(re.search(r"^%s>?\s*$" % re.escape(profile + "\\Velumin"), said, re.M) and
          ("velumin-query %s" % VERSION) in said, "the console is not in the Velumin folder with velumin-query:\n%s" % said)

    # Started in the install folder, the program finds no workbook there and names the user's folder
    # and the Start-menu entry.
    texts, code = missing_workbook_box(unix_path(programs + "\\velumin.exe"), programs_u)
    text = "\n".join(texts)
    check(NAME in text and (profile + "\\Velumin") in text and "「开始」菜单中的“Velumin”" in text,
          "started in the install folder, the box says %r" % texts)
    check(code == 0, "started in the install folder: exit code %r" % code)

    # The program as the shortcut starts it: in its folder, with the whole sample counted; a mark.
    rows = xlrd.open_workbook(SAMPLE).sheet_by_name("sheet1").nrows - 1
    count = run_program(unix_path(link.get("target", programs + "\\velumin.exe")), folder_u, mark=True)
    check(count == str(rows), "count %r, the sample has %d rows" % (count, rows))
    check(first_flag(workbook_u) == MARKED, "the mark did not reach the user's workbook: %r" % (first_flag(workbook_u),))
    marked = digest(workbook_u)

    # A second install leaves the user's workbook as it is.
    check(subprocess.run(["wine", installer[0], "/S"], timeout=120).returncode == 0, "second install failed")
    check(digest(workbook_u) == marked, "reinstalling replaced the user's workbook")

    # The uninstaller (waiting for it: _?= keeps it from copying itself away) removes what it put.
    uninstall = programs + "\\Uninstall.exe"
    check(subprocess.run(["wine", uninstall, "/S", "_?=" + programs], timeout=120).returncode == 0, "uninstall failed")
    left = sorted(os.listdir(programs_u)) if os.path.isdir(programs_u) else []
    check(left in ([], ["Uninstall.exe"]), "left in the programs folder: %r" % left)
    for name in ("Velumin.lnk", CONSOLE_LINK):
        check(not os.path.exists(os.path.join(menu_u, name)), "the shortcut %s is still there" % name)
    check("DisplayVersion" not in wine_output("reg", "query", UNINSTALL_KEY), "the Apps & features entry is still there")
    check(os.path.isfile(workbook_u) and digest(workbook_u) == marked, "the uninstaller touched the user's workbook")
    for leftover in (folder_u, programs_u, menu_u):
        shutil.rmtree(leftover, ignore_errors=True)

    # The portable .zip: unpacked, the program runs in its folder with the sample.
    unpacked = os.path.join(work, "portable")
    zipfile.ZipFile(portable[0]).extractall(unpacked)
    check(sorted(os.listdir(unpacked)) == sorted(["velumin.exe", "velumin-query.exe", "velumin-console.cmd", NAME, GUIDE,
                                                 "COPYING.txt", "使用说明.txt"]), "zip holds %r" % os.listdir(unpacked))
    check(digest(os.path.join(unpacked, NAME)) == digest(SAMPLE), "the zip's workbook is not the sample")
    licence = open(os.path.join(unpacked, "COPYING.txt"), "rb").read()
    check(b"GNU GENERAL PUBLIC LICENSE" in licence and b"\r\n" in licence and b"\n" not in licence.replace(b"\r\n", b""),
          "COPYING.txt is not the licence with Windows line ends")
    for readme in ("使用说明.txt", GUIDE):
        raw = open(os.path.join(unpacked, readme), "rb").read()
        check(raw.startswith(b"\xef\xbb\xbf") and b"\n" not in raw.replace(b"\r\n", b"") and
              NAME in raw.decode("utf-8-sig"), "%s: not UTF-8 with a mark, Windows line ends, naming the workbook" % readme)
    count = run_program(os.path.join(unpacked, "velumin.exe"), unpacked, mark=False)
    check(count == str(rows), "portable: count %r" % count)


def checked_main():
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: scripts/windows.sh starts one")
    main()


run(checked_main, 170, "wine installer")
