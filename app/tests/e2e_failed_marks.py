# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program under Xvfb with openbox, its workbook on a small tmpfs: a mark that cannot reach
# the file is told in a message box, with its reason, and claims nothing. The folder is remounted
# read-only under the running program; another program renumbers the word on screen. While the box
# is open the drill keys do nothing; once it is closed the drill goes on. xlrd reads the file back.
# Needs root (mount); run inside dbus-run-session, on a display of virtual_display.sh.
#
# Usage: e2e_failed_marks.py PROGRAM [SCREENSHOT_PREFIX]
import fcntl
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from e2e_accessible import RunningVelumin  # noqa: E402
from e2e_support import (NAME, WORDS, check, expected_flags, flags, run, start, wait_for, work,  # noqa: E402
                         write_workbook, xdo)

PROGRAM = os.path.realpath(sys.argv[1])
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None

# Client coordinates (group box place + control place + a bit), as e2e_drill_keys.py clicks them.
CHOOSE, BUILD, ADD, REMOVE = (48, 396), (136, 396), (327, 396), (503, 396)
KANA_DISPLAY = (199 + 148 + 8, 6 + 24 + 12)
READ_ONLY = "未能加入易忘词库：无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。"
REMOVE_READ_ONLY = "未能从易忘词库删除：无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。"
BUSY = "未能加入易忘词库：另一个程序正在保存工作簿，等待超时，请稍后再试一次。工作簿未改动。"
GONE = ("未能加入易忘词库：该词（序号 103）已不在词汇表中，可能已被其他程序改动或删除，工作簿未改动。"
        "请重新选词库后再背默。")


def texts_below(node, out):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() == "label" and child.name:
            out.append(child.name)
        texts_below(child, out)
    return out


class Velumin(RunningVelumin):
    def __init__(self, folder):
        super().__init__(PROGRAM, folder)

    def texts(self):
        frame = next(c for c in self.app if c.name == "Velumin")
        area = next(list(c) for c in frame if c.getRoleName() == "panel" and c.name == "背默")
        mark, progress, prompt = area[1], area[3], area[4]
        return {"mark": mark.name if mark.name in ("已加入易忘词库", "已从易忘词库删除") else "",
                "progress": progress.name, "prompt": prompt.queryText().getText(0, -1)}

    def boxes(self):
        """The open message boxes: (window id, title, the texts it shows)."""
        wids = [w for w in xdo("search", "--onlyvisible", "--pid", self.process.pid).split() if w != self.wid]
        shown = [texts_below(c, []) for c in self.app if c is not None and c.name != "Velumin"]
        return [(w, xdo("getwindowname", w), shown) for w in wids]

    def click(self, xy):
        xdo("mousemove", "--window", self.wid, "--sync", xy[0], xy[1], "click", "1")
        time.sleep(0.3)

    def close(self):
        self.activate()
        xdo("key", "Escape")
        try:
            return self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return "timeout"


def key(*keys):
    for k in keys:
        xdo("key", k)
        time.sleep(0.25)


def shot(name):
    if SHOTS:
        subprocess.run(["import", "-window", "root", "%s-%s.png" % (SHOTS, name)])


def expect_box(v, text, what, seconds=5):
    """One box open, titled 错误：, showing `text`."""
    boxes = wait_for(v.boxes, seconds)
    if not check(len(boxes) == 1, "%s: %d message boxes" % (what, len(boxes))):
        return
    wid, title, shown = boxes[0]
    check(title == "错误：", "%s: the box is titled %r" % (what, title))
    check(any(text in t for ts in shown for t in ts), "%s: the box shows %r, not %r" % (what, shown, text))
    return wid


def close_box(v, what):
    xdo("key", "Return")
    check(wait_for(lambda: not v.boxes(), 5), "%s: Return did not close the message box" % what)
    v.activate()


def main():
    if os.geteuid() != 0:
        print("SKIP: remounting a tmpfs needs root")
        sys.exit(77)
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: run it under virtual_display.sh")
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL, start_new_session=True)

    folder = os.path.join(work, "stick")
    os.makedirs(folder)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", folder], check=True)
    try:
        write_workbook(folder)
        path = os.path.join(folder, NAME)
        v = Velumin(folder)
        v.click(CHOOSE)
        v.click(KANA_DISPLAY)
        v.click(BUILD)
        t = v.texts()
        check(t["progress"] == "1/5" and t["prompt"] == "さくら", "after building: %r" % t)

        # The stick turns read-only under the program: Up, and the key's repeats, and the other keys
        # while the box is open change nothing; the box says why.
        subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
        before = open(path, "rb").read()
        key("Up")
        expect_box(v, READ_ONLY, "Up on a read-only folder")
        shot("read-only-up")
        key("Up", "Up", "Right", "Down", "Left")
        check(len(v.boxes()) == 1, "keys while the box is open opened %d boxes" % len(v.boxes()))
        t = v.texts()
        check(t == {"mark": "", "progress": "1/5", "prompt": "さくら"}, "keys acted behind the box: %r" % t)
        close_box(v, "Up on a read-only folder")
        check(v.texts()["mark"] == "", "a refused mark was claimed: %r" % v.texts())

        # The buttons say the same, and so does Down; the drill goes on after the box.
        v.click(ADD)
        expect_box(v, READ_ONLY, "加入易忘词库 on a read-only folder")
        close_box(v, "加入易忘词库 on a read-only folder")
        key("Down")
        expect_box(v, REMOVE_READ_ONLY, "Down on a read-only folder")
        close_box(v, "Down on a read-only folder")
        t = v.texts()
        check(t == {"mark": "", "progress": "1/5", "prompt": "さくら"}, "after the refusals: %r" % t)
        check(open(path, "rb").read() == before, "the read-only workbook changed")
        print("read-only: the file reads back as", flags(path), flush=True)
        key("Right")
        check(v.texts()["progress"] == "2/5", "Right did not act after the boxes")

        # Writable again, but another program keeps the workbook's write lock: Up waits its turn a
        # few seconds, then says so.
        subprocess.run(["mount", "-o", "remount,rw", folder], check=True)
        lock_path = os.path.join(folder, "." + NAME + ".lock")
        lock = open(lock_path, "a+")
        fcntl.flock(lock, fcntl.LOCK_EX)
        before = open(path, "rb").read()
        key("Up")
        expect_box(v, BUSY, "Up while another program holds the write lock", 20)
        shot("lock-held-up")
        close_box(v, "Up while another program holds the write lock")
        check(v.texts()["mark"] == "", "a mark under another's lock was claimed: %r" % v.texts())
        check(open(path, "rb").read() == before, "the workbook changed under another's lock")
        print("write lock held: the file reads back as", flags(path), flush=True)
        os.remove(lock_path)  # as every holder does before it lets go
        lock.close()

        # Let go: Up reaches the file.
        key("Up")
        check(not v.boxes(), "a mark on a writable folder opened a box")
        check(v.texts()["mark"] == "已加入易忘词库", "Up on a writable folder: %r" % v.texts())
        check(flags(path) == expected_flags({102}), "after Up the file holds %r" % flags(path))

        # Another program renumbers ねこ (103 becomes 903): the update finds no row, and says so.
        renumbered = [(903,) + w[1:] if w[0] == 103 else w for w in WORDS]
        write_workbook(folder, renumbered)
        before = open(path, "rb").read()
        key("Right")
        check(v.texts()["prompt"] == "ねこ", "Right did not reach ねこ: %r" % v.texts())
        key("Up")
        expect_box(v, GONE, "Up on a renumbered word")
        shot("renumbered-up")
        close_box(v, "Up on a renumbered word")
        t = v.texts()
        check(t == {"mark": "", "progress": "3/5", "prompt": "ねこ"}, "a mark on a renumbered word: %r" % t)
        check(open(path, "rb").read() == before, "the renumbered workbook changed")
        print("renumbered: the file reads back as", flags(path), flush=True)
        key("Right", "Left")
        check(v.texts()["mark"] == "", "stepping back claims a mark: %r" % v.texts())
        check(v.close() == 0, "Esc did not end the program with 0")
    finally:
        subprocess.run(["umount", "-l", folder])


run(main, 150, "e2e failed marks")
