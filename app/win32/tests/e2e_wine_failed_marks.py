# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows program under Wine when the workbook is held by another program (hold_workbook.exe
# opens it as Excel or WPS would, or shares it not at all) or made read-only: at start-up the box
# names the other program's hold and what to do; in a drill Up and 加入易忘词库 say why the mark
# failed, claim nothing, and the keys do nothing while the box is open; xlrd reads the file back.
# Runs on the display scripts/windows.sh provides, under zh_CN.UTF-8 (compiled into LOCPATH), so that
# the boxes' Chinese shows in the screenshots.
#
# Usage: e2e_wine_failed_marks.py VELUMIN_EXE WINDOW_PROBE_EXE HOLD_WORKBOOK_EXE LOCPATH [SHOT_FOLDER]
import json
import os
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tests"))
from e2e_support import NAME, check, expected_flags, flags, run, start, wait_for, work, write_workbook, xdo  # noqa

VELUMIN, PROBE, HOLD, LOCPATH = map(os.path.realpath, sys.argv[1:5])
SHOTS = sys.argv[5] if len(sys.argv) > 5 else None
CHOOSE, BUILD, ADD = (48, 396), (136, 396), (327, 396)
KANA_DISPLAY = (199 + 148 + 8, 6 + 24 + 12)
HELD = "工作簿正被其他程序（如 Excel 或 WPS）占用，请关闭该程序后再试一次，或重新启动本程序。"
READ_ONLY = "无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。"


def probe():
    with tempfile.TemporaryFile(dir=work) as out:
        subprocess.run(["wine", PROBE], stdout=out, stderr=subprocess.DEVNULL, timeout=30)
        out.seek(0)
        try:
            return json.loads(out.read().decode("utf-8"))
        except ValueError:
            return {}


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Holder:
    """Another program holding the workbook open, sharing it as `sharing` says."""

    def __init__(self, path, sharing):
        self.marker = path + ".held"
        self.process = start(["wine", HOLD, windows_path(path), windows_path(self.marker), sharing],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(self.marker), 30):
            raise RuntimeError("hold_workbook did not start (exit %r)" % self.process.poll())

    def release(self):
        os.remove(self.marker)
        check(self.process.wait(30) == 0, "hold_workbook did not end cleanly")


class Velumin:
    def __init__(self, folder):
        env = dict(os.environ, LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8", LOCPATH=LOCPATH)
        self.process = start(["wine", VELUMIN], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.wid = None

    def window(self):
        self.wid = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^Velumin$").split()[:1], 90)
        if not self.wid:
            raise RuntimeError("no Velumin window")
        self.wid = self.wid[0]
        wait_for(lambda: probe().get("main", {}).get("active"), 10)
        return self

    def texts(self):
        c = probe()["main"]["controls"]
        return {"progress": c["标签_背默进度"]["text"], "prompt": c["编辑框_显示"]["text"],
                "mark": c["标签_易忘词"]["text"]}

    def click(self, xy):
        xdo("mousemove", "--window", self.wid, "--sync", xy[0], xy[1], "click", "1")
        time.sleep(0.3)

    def exit_code(self, seconds=10):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return "timeout"


def key(*keys):
    for k in keys:
        xdo("key", k)
        time.sleep(0.25)


def shot(name):
    if SHOTS:
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "wine-%s.png" % name)])


def expect_box(text, what, shot_name=None):
    """One box, 错误：, with `text` in it; returns the probe's view of it (empty when there is none)."""
    found = wait_for(lambda: (lambda p: p if p.get("others") else None)(probe()), 15) or {}
    boxes = found.get("others", [])
    if not check(len(boxes) == 1, "%s: boxes %r" % (what, boxes)):
        return {}
    box = boxes[0]
    check(box["title"] == "错误：" and any(text in t for t in box["texts"]), "%s: box %r" % (what, box))
    print("%s: the box says %r" % (what, box["texts"]), flush=True)
    if shot_name:
        shot(shot_name)
    return box


def close_box(what):
    bid = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^错误：$").split()[:1], 10)
    if bid:
        xdo("windowactivate", "--sync", bid[0])
    time.sleep(0.3)
    xdo("key", "Return")
    check(wait_for(lambda: not probe().get("others"), 10), "%s: the box did not close" % what)


def startup_session():
    """A workbook held whole by another program at start-up: named as such, never as missing."""
    folder = os.path.join(work, "startup")
    write_workbook(folder)
    holder = Holder(os.path.join(folder, NAME), "none")
    v = Velumin(folder)
    box = expect_box(HELD, "start-up, held", "startup-held")
    check(not any("不存在" in t for t in box.get("texts", [])), "start-up calls a held workbook missing: %r" % box)
    close_box("start-up, held")
    holder.release()
    v.window()
    key("Escape")
    check(v.exit_code() == 0, "start-up, held: Esc did not end the program with 0")


def drill_session():
    folder = os.path.join(work, "drill")
    write_workbook(folder)
    path = os.path.join(folder, NAME)
    v = Velumin(folder).window()
    v.click(CHOOSE)
    v.click(KANA_DISPLAY)
    v.click(BUILD)
    check(wait_for(lambda: v.texts()["progress"] == "1/5", 5), "after building: %r" % v.texts())

    cases = [  # how the workbook is held, the action, what the box says, its screenshot
        ("read", "Up", HELD, "held-read-up"),
        ("read", ADD, HELD, "held-read-button"),
        ("none", "Up", HELD, "held-none-up"),
        ("none", ADD, HELD, None),
        ("read-only", "Up", READ_ONLY, "read-only-up"),
        ("read-only", ADD, READ_ONLY, None),
    ]
    for sharing, action, text, name in cases:
        what = "%s, %s" % (sharing, action if isinstance(action, str) else "加入易忘词库")
        before = open(path, "rb").read()
        if sharing == "read-only":
            os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
            holder = None
        else:
            holder = Holder(path, sharing)
        if isinstance(action, tuple):
            v.click(action)
        else:
            key(action)
        expect_box(text, what, name)
        key("Up", "Right", "Down")  # nothing acts while the box is open
        check(len(probe().get("others", [])) == 1, "%s: keys while the box was open opened more" % what)
        close_box(what)
        t = v.texts()
        check(t == {"progress": "1/5", "prompt": "さくら", "mark": ""}, "%s: after the box %r" % (what, t))
        if holder:
            holder.release()
        else:
            os.chmod(path, 0o644)
        check(open(path, "rb").read() == before, "%s: the workbook changed" % what)
        print("%s: the file reads back as %r" % (what, flags(path)), flush=True)

    # Let go: the drill goes on, and the mark reaches the file.
    wait_for(lambda: probe().get("main", {}).get("active"), 5)
    key("Right", "Up")
    t = v.texts()
    check(t == {"progress": "2/5", "prompt": "いぬ", "mark": "已加入易忘词库"}, "after the holds: %r" % t)
    check(flags(path) == expected_flags({102}), "after the holds the file holds %r" % flags(path))
    key("Escape")
    check(v.exit_code() == 0, "drill: Esc did not end the program with 0")


def main():
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: scripts/windows.sh starts one")
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
    startup_session()
    drill_session()


run(main, 300, "wine e2e failed marks")
