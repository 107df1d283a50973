# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program under Xvfb with openbox, driven by xdotool and read through the accessibility
# tree: the drill buttons and the five drill keys, the marks as xlrd finds them in the saved file,
# keys before a drill, with Shift, while another window is active, and with Space held by another
# X client. Run inside dbus-run-session, on a display of virtual_display.sh.
#
# Usage: e2e_drill_keys.py PROGRAM KEY_PROBE [SCREENSHOT_PREFIX]
import os
import re
import select
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from e2e_accessible import RunningVelumin  # noqa: E402
from e2e_support import (NAME, WORDS, check, expected_flags, flags, run, start, wait_for, work,  # noqa: E402
                         write_workbook, xdo)

PROGRAM, PROBE = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
SHOTS = sys.argv[3] if len(sys.argv) > 3 else None


def read_line(process, seconds=5.0):
    """The next line a probe prints, or "" when none comes in time."""
    line = b""
    end = time.time() + seconds
    while not line.endswith(b"\n"):
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, end - time.time()))
        if not ready:
            break
        c = os.read(process.stdout.fileno(), 1)
        if not c:
            break
        line += c
    return line.decode().strip()


class Velumin(RunningVelumin):
    """One run of the program in a folder, with its window and its accessibility tree."""

    def __init__(self, folder):
        super().__init__(PROGRAM, folder)

    def drill_area(self):
        """The drill group box's children in catalogue order."""
        frame = self.app[0]
        for child in frame:
            if child.getRoleName() == "panel" and child.name == "背默":
                return list(child)
        raise RuntimeError("no drill group box")

    @staticmethod
    def _text(o):
        return o.queryText().getText(0, -1)

    @staticmethod
    def _caption(o, shapes):
        """A label's caption: its accessible name when that is one the label can show; an empty label
        is announced by a name of its own."""
        return o.name if shapes(o.name) else ""

    def texts(self):
        area = self.drill_area()
        mark, progress, prompt, entry = area[1], area[3], area[4], area[6]
        return {"mark": self._caption(mark, lambda n: n in ("已加入易忘词库", "已从易忘词库删除")),
                "progress": self._caption(progress, lambda n: re.fullmatch(r"\d+/\d+", n)),
                "prompt": self._text(prompt), "entry": self._text(entry)}

    def click(self, x, y):
        xdo("mousemove", "--window", self.wid, "--sync", x, y, "click", "1")
        time.sleep(0.3)

    def key(self, *keys):
        for k in keys:
            xdo("key", k)
            time.sleep(0.25)

    def close(self):
        self.activate()
        xdo("key", "Escape")
        try:
            return self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return "timeout"


# Client coordinates of the controls clicked here (group box place + control place + a bit).
CHOOSE, BUILD = (48, 396), (136, 396)
KANA_DISPLAY = (199 + 148 + 8, 6 + 24 + 12)
RANGE_RADIO = (7 + 16 + 8, 6 + 96 + 12)
FIRST_LESSON, LAST_LESSON = (7 + 33 + 8, 6 + 120 + 10), (7 + 99 + 8, 6 + 120 + 10)


def entry_of(serial):
    _, kana, written, pos, meaning = next(w for w in WORDS if w[0] == serial)
    return "\n 假名：%s\n 日文：%s\n 词性：[%s]\n 中文：%s\n" % (kana, written, pos, meaning)


def norm(text):
    return text.replace("\r\n", "\n")


def main():
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: run it under virtual_display.sh")
    # its own process group: the bus daemon it starts goes with it at the end
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL, start_new_session=True)

    folder = os.path.join(work, "run")
    write_workbook(folder)
    v = Velumin(folder)

    # Before a drill: Tab to 背默 and press Space: it must not be pressed (it would open a box).
    v.key("Tab", "space", "Right", "Down")
    time.sleep(0.5)
    boxes = [w for w in xdo("search", "--onlyvisible", "--pid", v.process.pid).split() if w != v.wid]
    check(not boxes, "Space before a drill pressed the focused button: %r" % [xdo("getwindowname", b) for b in boxes])
    check(v.texts()["progress"] == "", "a key before the drill changed the progress")

    v.click(*CHOOSE)
    v.click(*KANA_DISPLAY)
    v.click(*BUILD)
    t = v.texts()
    check(t["progress"] == "1/5" and t["prompt"] == "さくら", "after building: %r" % t)

    steps = [  # key, progress, prompt, mark, entry (serial or None), flags in the file
        ("Right", "2/5", "いぬ", "", None, {}),
        ("Left", "1/5", "さくら", "", None, {}),
        ("space", "1/5", "さくら", "", 101, {}),
        ("Up", "1/5", "さくら", "已加入易忘词库", 101, {101: "1"}),
        ("Right", "2/5", "いぬ", "", None, {101: "1"}),
        ("Up", "2/5", "いぬ", "已加入易忘词库", None, {101: "1", 102: "1"}),
        ("Down", "2/5", "いぬ", "已从易忘词库删除", None, {101: "1"}),
        ("Left", "1/5", "さくら", "已加入易忘词库", None, {101: "1"}),
        ("Left", "5/5", "はな", "", None, {101: "1"}),
        ("shift+Right", "5/5", "はな", "", None, {101: "1"}),
        ("Right", "1/5", "さくら", "已加入易忘词库", None, {101: "1"}),
    ]
    for key, progress, prompt, mark, entry, marked in steps:
        v.key(key)
        t = v.texts()
        want = {"progress": progress, "prompt": prompt, "mark": mark, "entry": entry_of(entry) if entry else ""}
        got = dict(t, entry=norm(t["entry"]))
        check(got == want, "after %s: %r, expected %r" % (key, got, want))
        got = flags(os.path.join(folder, NAME))
        check(got == expected_flags(marked), "after %s the file holds %r" % (key, got))
        if SHOTS and key == "space":
            subprocess.run(["import", "-window", "root", SHOTS + "-reveal.png"])
        if SHOTS and key == "Up" and prompt == "さくら":
            subprocess.run(["import", "-window", "root", SHOTS + "-mark.png"])
    # every save removes its lock and temporary files (the replaced version just after the save
    # returns): only the workbook lies there
    def leftovers():
        return [f for f in os.listdir(folder) if f != NAME]
    check(wait_for(lambda: not leftovers(), 2), "files left beside the workbook: %r" % leftovers())

    # A message box takes the keys while it is open: Space presses its OK; afterwards they act here.
    v.click(*RANGE_RADIO)
    for box, lesson in ((FIRST_LESSON, "10"), (LAST_LESSON, "9")):
        v.click(*box)
        v.key("ctrl+a", *lesson)
    v.click(*CHOOSE)
    boxes = wait_for(lambda: [w for w in xdo("search", "--onlyvisible", "--pid", v.process.pid).split() if w != v.wid])
    check(len(boxes) == 1 and xdo("getwindowname", boxes[0]) == "词库选择错误。", "no refusal box: %r" % boxes)
    xdo("key", "space")
    check(wait_for(lambda: not [w for w in xdo("search", "--onlyvisible", "--pid", v.process.pid).split()
                                if w != v.wid], 5), "Space did not close the message box")
    v.activate()
    v.key("Right")
    check(v.texts()["progress"] == "2/5", "Right did not act after the message box")

    # Another window active: the arrows reach it; back here they act again.
    probe = start([PROBE, "window"], stdout=subprocess.PIPE)
    read_line(probe)
    pwid = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^velumin-probe$"))
    xdo("windowactivate", "--sync", pwid)
    time.sleep(0.3)
    xdo("key", "Right")
    time.sleep(0.3)
    check(read_line(probe) == "press ff53", "Right did not reach the other window")
    check(v.texts()["progress"] == "2/5", "Right acted here while another window was active")
    v.activate()
    v.key("Right")
    check(v.texts()["progress"] == "3/5", "Right did not act after switching back")
    probe.kill()
    check(v.close() == 0, "Esc did not end the program with 0")

    # Space held by another client first: the four arrows still work, Space stays the other's.
    holder = start([PROBE, "grab", "20"], stdout=subprocess.PIPE)
    check(read_line(holder) == "ready", "the other client could not grab Space")
    v = Velumin(folder)
    v.click(*CHOOSE)
    v.click(*KANA_DISPLAY)
    v.click(*BUILD)
    v.key("Right", "space")
    t = v.texts()
    check(t["progress"] == "2/5" and t["entry"] == "", "with Space held elsewhere: %r" % t)
    check(read_line(holder) == "press 20", "Space did not reach the client holding it")
    v.key("Down")
    check(v.texts()["mark"] == "已从易忘词库删除", "Down did not act with Space held elsewhere")
    check(v.close() == 0, "Esc did not end the program with 0")


run(main, 150, "e2e drill keys")
