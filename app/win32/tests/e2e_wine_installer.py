# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows packages under Wine: cpack makes the installer and the portable .zip; the installer runs
# silently (/S) and installs the programs, the Start-menu shortcut and the user's Velumin folder with
# the sample workbook; the program started from the shortcut's folder finds its workbook and marks a
# word there; a second install keeps that workbook; the uninstaller removes the programs and the
# shortcut and leaves the workbook; the .zip unpacked anywhere runs as it is. The installer of the
# project's version has a licence page and writes the Apps & features entry.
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
    check(script and re.search(r'^\s*!insertmacro MUI_PAGE_LICENSE ".*COPYING"', open(script[0]).read(), re.M),
          "the installer has no licence page with COPYING")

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
    check(installed == sorted(["Uninstall.exe", "velumin.exe", "velumin-query.exe", NAME]), "installed %r" % installed)
    check(os.path.isfile(workbook_u) and digest(workbook_u) == digest(SAMPLE), "no sample workbook in %s" % folder_u)
    entry = wine_output("reg", "query", UNINSTALL_KEY)
    for name, value in (("DisplayName", "Velumin"), ("DisplayVersion", VERSION), ("Publisher", "Velumin"),
                        ("DisplayIcon", programs + "\\velumin.exe")):
        check(re.search(r"^\s*%s\s+REG_SZ\s+%s\s*$" % (name, re.escape(value)), entry, re.M),
              "Apps & features: no %s %s in\n%s" % (name, value, entry))
    link = json.loads(wine_output(SHORTCUT_PROBE, start_menu + "\\Velumin.lnk") or "{}")
    check(link == {"target": programs + "\\velumin.exe", "folder": profile + "\\Velumin"}, "shortcut %r" % link)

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
    check(not os.path.exists(os.path.join(menu_u, "Velumin.lnk")), "the shortcut is still there")
    check("DisplayVersion" not in wine_output("reg", "query", UNINSTALL_KEY), "the Apps & features entry is still there")
    check(os.path.isfile(workbook_u) and digest(workbook_u) == marked, "the uninstaller touched the user's workbook")
    for leftover in (folder_u, programs_u, menu_u):
        shutil.rmtree(leftover, ignore_errors=True)

    # The portable .zip: unpacked, the program runs in its folder with the sample.
    unpacked = os.path.join(work, "portable")
    zipfile.ZipFile(portable[0]).extractall(unpacked)
    check(sorted(os.listdir(unpacked)) == sorted(["velumin.exe", "velumin-query.exe", NAME]),
          "zip holds %r" % os.listdir(unpacked))
    count = run_program(os.path.join(unpacked, "velumin.exe"), unpacked, mark=False)
    check(count == str(rows), "portable: count %r" % count)


def checked_main():
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: scripts/windows.sh starts one")
    main()


run(checked_main, 170, "wine installer")
