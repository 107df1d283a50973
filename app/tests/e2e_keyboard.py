# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program from the keyboard alone, read through the accessibility tree and the saved file
# (xlrd): Tab reaches every control in the catalogue's order, each radio button included; Return
# chooses a radio button, toggles a check box and presses a button; the forgotten-words library is
# counted, narrowed by the check boxes, drilled, and Down clears a mark in the file; Esc ends it.
#
# Usage: e2e_keyboard.py PROGRAM CATALOGUE_JSON [SCREENSHOT_PREFIX]
# Keys go through xdotool on an X display (virtual_display.sh), or through wtype when
# VELUMIN_KEYS=wtype (a Wayland compositor: natively or through XWayland). Run inside dbus-run-session.
import json
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from e2e_accessible import application_of  # noqa: E402
from e2e_support import (FORGOTTEN_WORDS, MARKED, NAME, UNMARKED, catalogue, check, flags, run,  # noqa: E402
                         start, tab_stops, wait_for, work, write_workbook, xdo)

PROGRAM, CATALOGUE = os.path.realpath(sys.argv[1]), sys.argv[2]
SHOTS = sys.argv[3] if len(sys.argv) > 3 else None
WTYPE = os.environ.get("VELUMIN_KEYS") == "wtype"
# VELUMIN_WINDOW_FROM=sway: the window's place from sway's tree, screenshots through grim
SWAY = os.environ.get("VELUMIN_WINDOW_FROM") == "sway"

WORDS = FORGOTTEN_WORDS


# xdotool's key names as wtype's
WTYPE_KEYS = {"Tab": "Tab", "Return": "Return", "KP_Enter": "KP_Enter", "Down": "Down", "Escape": "Escape"}


def key(name):
    if WTYPE:
        # the seat has no keyboard until wtype makes one: give the compositor time to announce it
        subprocess.run(["wtype", "-s", "400", "-k", WTYPE_KEYS[name], "-s", "200"], check=True)
    else:
        xdo("key", name)
    time.sleep(0.3)


def spoken(caption):
    """A caption as the window announces it: no line breaks, no mnemonic marker."""
    out, i = "", 0
    while i < len(caption):
        c = caption[i]
        if c in "\r\n":
            i += 1
            continue
        if c == "&" and i + 1 < len(caption):
            i += 1
            c = caption[i]
        out += c
        i += 1
    return out


ROLES = {"Button": "push button", "Radio": "radio button", "Check": "check box",
         "Line": "text", "Lesson": "text", "Multi": "text"}


def announced_stops():
    """(role, name) of every Tab stop as the window opens; edit boxes by role only (they are announced
    by names of their own)."""
    table = catalogue(CATALOGUE)
    return [(ROLES[table[n]["kind"]], spoken(table[n]["caption"]) if table[n]["kind"] in ("Button", "Radio", "Check")
             else None) for n in tab_stops(table)]


class Velumin:
    def __init__(self, folder):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = start([PROGRAM], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = wait_for(lambda: application_of(self.process.pid), 20)
        if not self.app:
            raise RuntimeError("Velumin not in the accessibility tree")
        self.window = wait_for(lambda: next((f for f in self.app if f is not None and f.name == "Velumin"), None))
        if not self.window:
            raise RuntimeError("no window named Velumin")
        if not WTYPE:
            wid = wait_for(lambda: xdo("search", "--onlyvisible", "--pid", self.process.pid, "--name", "^Velumin$"))
            xdo("windowactivate", "--sync", wid)
        check(wait_for(lambda: self.window.getState().contains(pyatspi.STATE_ACTIVE), 10), "the window is not active")
        time.sleep(0.5)
        # no control is made or hidden while the program runs: the objects once, their states live
        self.all = list(self.objects())

    def objects(self, node=None):
        node = node or self.window
        for child in node:
            if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                continue
            yield child
            if child.getRoleName() != "text":
                yield from self.objects(child)

    def find(self, role, name):
        return next(o for o in self.all if o.getRoleName() == role and o.name == name)

    def focused(self):
        o = next((o for o in self.all if o.getState().contains(pyatspi.STATE_FOCUSED)), None)
        return (o.getRoleName(), o.name) if o else None

    def checked(self, role, name):
        return self.find(role, name).getState().contains(pyatspi.STATE_CHECKED)

    def count(self):
        """The count label, which shows the row count of the chosen library."""
        return next((o.name for o in self.all if o.getRoleName() == "label" and o.name.isdigit()), "")

    def drill(self):
        area = next(o for o in self.window if o.getRoleName() == "panel" and o.name == "背默")
        mark, progress = area[1].name, area[3].name
        return {"mark": "" if mark == "易忘词标记" else mark, "progress": "" if progress == "背默进度" else progress}

    def tab_to(self, role, name):
        for _ in range(40):
            if wait_for(lambda: self.focused() == (role, name), 0.5):
                return True
            key("Tab")
        return check(False, "Tab never reached the %s %s" % (role, name))

    def shoot(self, what):
        if SHOTS:
            path = "%s-%s.png" % (SHOTS, what)
            subprocess.run(["grim", path] if SWAY else ["import", "-window", "root", path])


def sway_window():
    """The node sway shows the program's window in: its rectangles and whether it floats."""
    def nodes(n):
        yield n
        for c in n.get("nodes", []) + n.get("floating_nodes", []):
            yield from nodes(c)
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, text=True).stdout or "{}")
    return next((n for n in nodes(tree) if n.get("name") == "Velumin"), None)


def main():
    if not WTYPE and not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: run it under virtual_display.sh")
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL, start_new_session=True)
    folder = os.path.join(work, "run")
    write_workbook(folder, WORDS)
    book = os.path.join(folder, NAME)
    v = Velumin(folder)
    check(wait_for(lambda: v.count() == "6"), "start-up count: %r" % v.count())
    if SWAY:
        # sway floats the fixed-size window and draws a border and title bar of its own around it
        node = wait_for(sway_window, 5) or {}
        size = node.get("window_rect", {})
        check((size.get("width"), size.get("height")) == (648, 446), "sway shows the window as %r" % node)

    # One full round of Tab from the first control: every stop, each radio button among them.
    stops = announced_stops()
    check(wait_for(lambda: v.focused() == stops[0], 5), "focus at start: %r" % (v.focused(),))
    seen = [v.focused()]
    for _ in range(len(stops)):
        key("Tab")
        seen.append(wait_for(v.focused, 2))
    got = [(f[0], f[1] if want is not None else None) if f else None for f, (_, want) in zip(seen, stops + stops[:1])]
    check(got == stops + stops[:1], "Tab visits %r, expected %r" % (got, stops + stops[:1]))

    # The forgotten-words library, chosen and counted.
    v.tab_to("radio button", "易忘词库")
    v.shoot("radio")
    key("Return")
    check(wait_for(lambda: v.checked("radio button", "易忘词库")), "Return did not choose 易忘词库")
    check(not v.checked("radio button", "新标准日本语初级全部"), "the whole course stayed chosen")
    v.tab_to("push button", "选词库")
    v.shoot("button")
    key("Return")
    check(wait_for(lambda: v.count() == "3"), "forgotten words with both categories: %r" % v.count())

    # The check boxes narrow it: phrases only, neither (no condition), words only, both.
    for box, checked, count in (("单词", False, "1"), ("短语", False, "3"), ("单词", True, "2"), ("短语", True, "3")):
        v.tab_to("check box", box)
        if box == "单词" and not checked:
            v.shoot("check")
        key("KP_Enter" if checked else "Return")
        check(wait_for(lambda: v.checked("check box", box) == checked), "Return did not toggle %s" % box)
        v.tab_to("push button", "选词库")
        key("Return")
        check(wait_for(lambda: v.count() == count), "%s %s: count %r, expected %s" %
              (box, "checked" if checked else "cleared", v.count(), count))

    # A drill of the three, in order; Down clears the first one's mark in the file.
    v.tab_to("push button", "背默")
    key("KP_Enter")
    check(wait_for(lambda: v.drill()["progress"] == "1/3"), "after building: %r" % v.drill())
    check(flags(book)[102] == MARKED, "102 is not marked before Down")
    key("Down")
    check(wait_for(lambda: v.drill()["mark"] == "已从易忘词库删除"), "after Down: %r" % v.drill())
    got = flags(book)
    want = {w[0]: MARKED if w[6] and w[0] != 102 else UNMARKED for w in WORDS}
    check(got == want, "after Down the file holds %r, expected %r" % (got, want))
    key("Escape")
    try:
        code = v.process.wait(10)
    except subprocess.TimeoutExpired:
        code = "still running"
    check(code == 0, "Esc: exit status %r" % code)


run(main, 240, "e2e keyboard")
