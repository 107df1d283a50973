# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real program on the virtual display, at scale factors 1 and 2: short words with tall glyphs
and long texts in every prompt kind and in the revealed entry show whole: no ink on a display box's
edge, and the sentinel that ends each field on screen.

Usage: e2e_whole_words.py PROGRAM [SHOT_FOLDER]"""
import os
import subprocess
import sys
import time

from e2e_support import check, run, start, wait_for, work, write_workbook, xdo
from whole_words import WORDS, drill, print_table

PROGRAM = os.path.realpath(sys.argv[1])
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None


def main():
    folder = os.path.join(work, "run")
    write_workbook(folder, WORDS)
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
    for scale in (1, 2):
        env = dict(os.environ, QT_SCALE_FACTOR=str(scale))
        app = start([PROGRAM], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = wait_for(lambda: xdo("search", "--onlyvisible", "--pid", app.pid, "--name", "^Velumin$").split()[:1], 20)
        if not check(wid, "scale %d: no window" % scale):
            continue
        wid = wid[0]
        time.sleep(0.6)
        xdo("windowactivate", "--sync", wid)

        def click(x, y):
            # no --sync: it waits for a move, and the same button is clicked again from where the pointer is
            xdo("mousemove", "--window", wid, round(x * scale), round(y * scale), "click", "1")
            time.sleep(0.4)

        def screenshot(name):
            path = os.path.join(work, "%s-x%d.png" % (name, scale))
            subprocess.run(["import", "-window", wid, path], check=True)
            return path

        rows = drill(click, screenshot, scale, check, SHOTS)
        print_table(rows, "QT_SCALE_FACTOR=%d" % scale)
        app.kill()
        app.wait()


run(main, 300, "whole words")
