# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Windows program under Wine on the X display scripts/windows.sh provides, under zh_CN.UTF-8:
short words with tall glyphs and long texts in every prompt kind and in the revealed entry show
whole, as in the Linux window's test: no ink on a display box's edge, every field's last character
on screen. The program's own faces draw them (Wine's default, or a CJK face it finds).

Usage: e2e_wine_whole_words.py VELUMIN_EXE LOCPATH [SHOT_FOLDER]"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tests"))
from e2e_support import check, run, start, wait_for, work, write_workbook, xdo  # noqa: E402
from whole_words import WORDS, drill, print_table  # noqa: E402

VELUMIN, LOCPATH = map(os.path.realpath, sys.argv[1:3])
SHOTS = sys.argv[3] if len(sys.argv) > 3 else None


def main():
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: scripts/windows.sh starts one")
    folder = os.path.join(work, "run")
    write_workbook(folder, WORDS)
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
    env = dict(os.environ, LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8", LOCPATH=LOCPATH)
    start(["wine", VELUMIN], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wid = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^Velumin$").split()[:1], 90)
    if not check(wid, "no Velumin window"):
        return
    wid = wid[0]
    time.sleep(1)
    xdo("windowactivate", "--sync", wid)

    def click(x, y):
        # no --sync: it waits for a move, and the same button is clicked again from where the pointer is
        xdo("mousemove", "--window", wid, x, y, "click", "1")
        time.sleep(0.6)

    def screenshot(name):
        path = os.path.join(work, name + ".png")
        subprocess.run(["import", "-window", wid, path], check=True)
        return path

    rows = drill(click, screenshot, 1, check, SHOTS, "wine-")
    print_table(rows, "Wine, zh_CN.UTF-8")
    xdo("key", "Escape")


run(main, 300, "wine whole words")
