# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows program under Wine on the X display that scripts/windows.sh provides (Xvfb with
# openbox), driven by xdotool and read from outside by window_probe.exe: the window at the
# catalogue's geometry, Tab order, keys before a drill, a library chosen and a drill built and
# stepped with the mouse and with the five keys, the same from the keyboard alone (Tab and Return), the marks as xlrd finds them in the saved file, the
# lesson boxes' arrows and tidying, a message box that takes the keys while open, Esc with exit code
# 0, and the missing-workbook box with exit code 0. Screenshots of a drill under LANG=C.UTF-8 and
# zh_CN.UTF-8.
#
# Usage: e2e_wine_window.py VELUMIN_EXE WINDOW_PROBE_EXE CATALOGUE_JSON LOCPATH SHOT_FOLDER
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tests"))
from e2e_support import (FORGOTTEN_WORDS, MARKED, NAME, UNMARKED, WORDS, catalogue, check,  # noqa: E402
                         expected_flags, flags, run, start, tab_stops, wait_for, window_of, work, write_workbook,
                         xdo)

VELUMIN, PROBE, CATALOGUE, LOCPATH, SHOTS = map(os.path.realpath, sys.argv[1:6])
# Client coordinates of what is clicked (group box place + control place + a bit).
CHOOSE, BUILD = (48, 396), (136, 396)
BACK, ADD, REVEAL, REMOVE, FORWARD = ((x + 40, 396) for x in (199, 287, 375, 463, 551))
KANA_DISPLAY = (199 + 148 + 8, 6 + 24 + 12)
RANGE_RADIO = (7 + 16 + 8, 6 + 96 + 12)
FIRST_DOWN = (7 + 53 + 9, 6 + 120 + 15)  # lower half of 编辑框_课文起's arrows
LAST_UP = (7 + 119 + 9, 6 + 120 + 5)  # upper half of 编辑框_课文止's arrows
LAST_EDIT = (7 + 99 + 10, 6 + 120 + 10)
DRILL_BUTTONS = ["按钮_上一个", "按钮_加入易忘词库", "按钮_显示全部", "按钮_删除易忘词库", "按钮_下一个"]

def probe():
    # through a file, not a pipe: a Wine service the probe happens to start would hold a pipe open
    with tempfile.TemporaryFile(dir=work) as out:
        subprocess.run(["wine", PROBE], stdout=out, stderr=subprocess.DEVNULL, timeout=30)
        out.seek(0)
        try:
            return json.loads(out.read().decode("utf-8"))
        except ValueError:
            return {}


def entry_of(serial):
    _, kana, written, pos, meaning = next(w for w in WORDS if w[0] == serial)
    return "\r\n 假名：%s\r\n 日文：%s\r\n 词性：[%s]\r\n 中文：%s\r\n" % (kana, written, pos, meaning)


class Velumin:
    """One run of the program in a folder under a locale."""

    def __init__(self, folder, lang):
        env = dict(os.environ, LANG=lang, LC_ALL=lang, LOCPATH=LOCPATH)
        self.process = start(["wine", VELUMIN], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.wid = None

    def window(self):
        self.wid = window_of(self.process.pid, "^Velumin$", 90)
        if not self.wid:
            raise RuntimeError("no Velumin window")
        wait_for(lambda: probe().get("main", {}).get("active"), 10)
        return self

    def settle(self, seconds=5.0):
        """Waits until the program has handled what it was sent: its window answers the probe and
        two readings in a row agree."""
        last = [None]

        def same():
            now = probe().get("main")
            agreed = now is not None and now == last[0]
            last[0] = now
            return agreed
        wait_for(same, seconds, step=0)

    def main(self):
        return probe().get("main", {})

    def texts(self):
        c = self.main()["controls"]
        return {"progress": c["标签_背默进度"]["text"], "prompt": c["编辑框_显示"]["text"],
                "mark": c["标签_易忘词"]["text"], "entry": c["编辑框_显示全部"]["text"]}

    def texts_once(self, want, seconds=3.0):
        """The texts once they equal `want`, or as they are when `seconds` have passed: a slow
        machine may take a moment to handle a key."""
        last = {}

        def settled():
            last.update(self.texts())
            return last == want
        wait_for(settled, seconds)
        return last

    def click(self, x, y):
        xdo("mousemove", "--window", self.wid, "--sync", x, y, "click", "1")
        self.settle()

    def key(self, *keys):
        for k in keys:
            xdo("key", k)
            self.settle()

    def exit_code(self, seconds=10):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return "timeout"


def check_window(v, table, lang):
    m = v.main()
    wx, wy, ww, wh = m["work"]
    check(m["title"] == "Velumin", "%s: title %r" % (lang, m["title"]))
    check(m["rect"] == [wx + (ww - 648) // 2, wy + (wh - 446) // 2, 648, 446],
          "%s: outer rect %r in work area %r" % (lang, m["rect"], m["work"]))
    style = m["style"]
    check(style & 0x80000 and style & 0x20000 and not style & 0x10000 and not style & 0x40000,
          "%s: style %#x (want system menu and minimize, no maximize, fixed frame)" % (lang, style))
    info = subprocess.run(["xwininfo", "-id", v.wid], capture_output=True, text=True).stdout
    size = [int(re.search(r"%s: (\d+)" % k, info).group(1)) for k in ("Width", "Height")]
    check(size == m["client"][2:], "%s: X client %r, Windows client %r" % (lang, size, m["client"]))
    hints = subprocess.run(["xprop", "-id", v.wid, "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
    check("minimum size: %d by %d" % tuple(size) in hints and "maximum size: %d by %d" % tuple(size) in hints,
          "%s: size not fixed for the window manager: %s" % (lang, hints))
    controls = m["controls"]
    check(controls.get("标签_已选数量", {}).get("text") == "5", "%s: start-up count %r" %
          (lang, controls.get("标签_已选数量", {}).get("text")))
    for name, e in table.items():
        if e["kind"] == "Component" or name == "标签_已选数量":
            continue
        c = controls.get(name)
        if not check(c is not None, "%s: no control %s" % (lang, name)):
            continue
        got = (c["rect"], c["parent"], c["text"], c["enabled"], c["checked"], c["visible"])
        want = (e["rect"], e["container"], e["caption"], not e["disabled"] or e["kind"] == "Label", e["checked"], True)
        check(got == want, "%s: %s is %r, the catalogue says %r" % (lang, name, got, want))
        if e["kind"] == "Lesson":
            x, y, w, h = e["rect"]
            arrows = controls.get(name + "/arrows", {})
            check(arrows.get("rect") == [x + w, y, 18, h] and arrows.get("enabled") is False,
                  "%s: arrows of %s: %r" % (lang, name, arrows))


def drill_session(table):
    folder = os.path.join(work, "日语", "词汇")  # Chinese folder names reach the program intact
    write_workbook(folder)
    v = Velumin(folder, "C.UTF-8").window()
    check_window(v, table, "C.UTF-8")

    # Tab: the window's buttons, then each group box's tab stops, every radio button among them;
    # disabled controls are passed over. Reaching a radio button does not choose it.
    stops = tab_stops(table)
    chain = [v.main()["focus"]]
    for _ in range(len(stops)):
        v.key("Tab")
        chain.append(v.main()["focus"])
    check(chain == stops + stops[:1], "Tab order %r, expected %r" % (chain, stops + stops[:1]))
    c = v.main()["controls"]
    chosen = [n for n in ("单选框_新标准日本语初级全部", "单选框_混合", "单选框_顺序背默") if c[n]["checked"]]
    check(len(chosen) == 3 and not c["编辑框_课文起"]["enabled"], "Tab chose a radio button: %r" % chosen)

    # Before a drill the five keys do nothing: Space does not press 背默, the arrows move nothing.
    v.key("Tab", "space", "Right", "Down", "Left", "Up")
    m = v.main()
    check(not probe()["others"], "a key before the drill opened a box")
    check(m["focus"] == "按钮_背默" and m["controls"]["标签_背默进度"]["text"] == "",
          "a key before the drill acted: focus %s" % m["focus"])

    v.click(*CHOOSE)
    v.click(*KANA_DISPLAY)
    v.click(*BUILD)
    m = v.main()
    t = v.texts()
    check(t["progress"] == "1/5" and t["prompt"] == "さくら", "after building: %r" % t)
    check(all(m["controls"][b]["enabled"] for b in DRILL_BUTTONS), "drill buttons still disabled")
    check(m["controls"]["标签_已选数量"]["text"] == "5", "count %r" % m["controls"]["标签_已选数量"]["text"])

    steps = [  # key or click, progress, prompt, mark, entry (serial or None), flags in the file
        ("Right", "2/5", "いぬ", "", None, {}),
        ("Left", "1/5", "さくら", "", None, {}),
        ("space", "1/5", "さくら", "", 101, {}),
        ("Up", "1/5", "さくら", "已加入易忘词库", 101, {101: "1"}),
        (FORWARD, "2/5", "いぬ", "", None, {101: "1"}),
        (ADD, "2/5", "いぬ", "已加入易忘词库", None, {101: "1", 102: "1"}),
        ("Down", "2/5", "いぬ", "已从易忘词库删除", None, {101: "1"}),
        ("Right", "3/5", "ねこ", "", None, {101: "1"}),
        ("Up", "3/5", "ねこ", "已加入易忘词库", None, {101: "1", 103: "1"}),
        (REMOVE, "3/5", "ねこ", "已从易忘词库删除", None, {101: "1"}),
        (REVEAL, "3/5", "ねこ", "已从易忘词库删除", 103, {101: "1"}),
        (BACK, "2/5", "いぬ", "", None, {101: "1"}),
        ("Left", "1/5", "さくら", "已加入易忘词库", None, {101: "1"}),
        ("Left", "5/5", "はな", "", None, {101: "1"}),
        ("shift+Right", "5/5", "はな", "", None, {101: "1"}),
        ("Right", "1/5", "さくら", "已加入易忘词库", None, {101: "1"}),
    ]
    for action, progress, prompt, mark, entry, marked in steps:
        if isinstance(action, tuple):
            v.click(*action)
        else:
            v.key(action)
        want = {"progress": progress, "prompt": prompt, "mark": mark, "entry": entry_of(entry) if entry else ""}
        got = v.texts_once(want)
        check(got == want, "after %s: %r, expected %r" % (action, got, want))
        got_flags = flags(os.path.join(folder, NAME))
        check(got_flags == expected_flags(marked), "after %s the file holds %r" % (action, got_flags))
    # every save removes its lock and temporary files: only the workbook lies there
    leftovers = [f for f in os.listdir(folder) if f != NAME]
    check(not leftovers, "files left beside the workbook: %r" % leftovers)

    # The lesson boxes: the arrows step in a ring and select the text; typing keeps "-" and digits
    # only; leaving the box tidies the number.
    v.click(*RANGE_RADIO)
    v.click(*FIRST_DOWN)  # 1 -> 48
    v.click(*LAST_UP)  # 2 -> 3, selected
    v.key("0", "a", "0", "period", "7", "Tab")  # typed over the selection: "007", tidied to "7"
    c = v.main()["controls"]
    check((c["编辑框_课文起"]["text"], c["编辑框_课文止"]["text"]) == ("48", "7"),
          "lesson boxes %r, %r" % (c["编辑框_课文起"]["text"], c["编辑框_课文止"]["text"]))
    # 48 to 7 runs backwards: the refusal box takes the keys while open, Space presses its OK, and
    # afterwards the keys act here again.
    v.click(*CHOOSE)
    boxes = wait_for(lambda: probe()["others"], 5)
    check(len(boxes) == 1 and boxes[0]["title"] == "词库选择错误。" and boxes[0]["buttons"] == ["OK"] and
          not boxes[0]["owner"], "refusal box: %r" % boxes)
    check(not v.main()["enabled"], "the main window stays enabled under a task-modal box")
    v.key("space")
    check(wait_for(lambda: not probe()["others"], 5), "Space did not close the message box")
    wait_for(lambda: v.main()["active"], 5)
    v.key("Right")
    check(v.texts()["progress"] == "2/5", "Right did not act after the message box")

    # Esc closes the window also while an edit box has the focus.
    v.click(*LAST_EDIT)
    check(v.main()["focus"] == "编辑框_课文止", "the lesson box did not take the focus")
    v.key("Escape")
    check(v.exit_code() == 0, "Esc did not end the program with 0")


def keyboard_session(table):
    """The window from the keyboard alone: Tab to a control, Return (or keypad Enter) on it; the
    forgotten-words library counted and narrowed, a drill built, Down clearing a mark in the file.
    Screenshots with the focus on a radio button, a check box and a button."""
    folder = os.path.join(work, "keyboard")
    write_workbook(folder, FORGOTTEN_WORDS)
    book = os.path.join(folder, NAME)
    v = Velumin(folder, "C.UTF-8").window()
    check(v.main()["focusCues"], "the focused control hides its focus rectangle")

    def tab_to(name):
        for _ in range(len(table)):
            if v.main()["focus"] == name:
                return True
            v.key("Tab")
        return check(False, "Tab never reached %s" % name)

    def shoot(what):
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "wine-focus-%s.png" % what)])

    def count(want):
        return wait_for(lambda: v.main()["controls"]["标签_已选数量"]["text"] == want, 5)

    check(count("6"), "start-up count")
    tab_to("单选框_易忘词库")
    shoot("radio")
    v.key("Return")
    c = v.main()["controls"]
    check(c["单选框_易忘词库"]["checked"] and not c["单选框_新标准日本语初级全部"]["checked"],
          "Return did not choose 易忘词库")
    tab_to("按钮_选词库")
    shoot("button")
    v.key("Return")
    check(count("3"), "forgotten words: count %r" % v.main()["controls"]["标签_已选数量"]["text"])
    for box, checked, want in (("选择框_单词", False, "1"), ("选择框_短语", False, "3"), ("选择框_单词", True, "2"),
                               ("选择框_短语", True, "3")):
        tab_to(box)
        if box == "选择框_单词" and not checked:
            shoot("check")
        v.key("KP_Enter" if checked else "Return")
        check(v.main()["controls"][box]["checked"] == checked, "Return did not toggle %s" % box)
        tab_to("按钮_选词库")
        v.key("Return")
        check(count(want), "%s %s: count %r, expected %s" % (box, checked, v.main()["controls"]["标签_已选数量"]["text"],
                                                              want))
    check(not probe()["others"], "a message box opened: %r" % probe()["others"])
    tab_to("按钮_背默")
    v.key("KP_Enter")
    check(wait_for(lambda: v.texts()["progress"] == "1/3", 5), "after building: %r" % v.texts())
    v.key("Down")
    check(wait_for(lambda: v.texts()["mark"] == "已从易忘词库删除", 5), "after Down: %r" % v.texts())
    got = flags(book)
    want = {w[0]: MARKED if w[6] and w[0] != 102 else UNMARKED for w in FORGOTTEN_WORDS}
    check(got == want, "after Down the file holds %r, expected %r" % (got, want))
    v.key("Escape")
    check(v.exit_code() == 0, "keyboard: Esc did not end the program with 0")


def screenshot_session(lang):
    """A drill in the mixed display under `lang`, the entry revealed, the whole screen saved."""
    folder = os.path.join(work, "shot-" + lang)
    write_workbook(folder)
    v = Velumin(folder, lang).window()
    v.click(*CHOOSE)
    v.click(*KANA_DISPLAY)
    v.click(*BUILD)
    v.key("Right", "Up", "space")
    t = v.texts()
    check(t["prompt"] == "いぬ" and t["entry"] == entry_of(102), "%s: %r" % (lang, t))
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "wine-window-%s.png" % lang)])
    v.key("Escape")
    check(v.exit_code() == 0, "%s: Esc did not end the program with 0" % lang)


def missing_workbook_session():
    folder = os.path.join(work, "empty")
    os.makedirs(folder)
    v = Velumin(folder, "C.UTF-8")
    found = wait_for(lambda: (lambda p: p if p.get("others") else None)(probe()), 15) or {}
    boxes = found.get("others", [])
    if check(len(boxes) == 1, "missing workbook: windows %r" % found):
        box = boxes[0]
        check(box["title"] == "错误：" and box["buttons"] == ["OK"] and not box["owner"] and
              any(NAME in t for t in box["texts"]), "missing workbook box: %r" % box)
        check(not found.get("main", {}).get("visible", False), "the main window is shown behind the box")
        bid = window_of(v.process.pid, "^错误：$", 60)
        if bid:
            xdo("windowactivate", "--sync", bid)
            wait_for(lambda: xdo("getactivewindow") == bid, 5)
        xdo("key", "Return")
    check(v.exit_code() == 0, "missing workbook: exit code not 0")


def main():
    os.makedirs(SHOTS, exist_ok=True)
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: scripts/windows.sh starts one")
    table = catalogue(CATALOGUE)
    check(len(table) == 38, "catalogue read with %d controls" % len(table))
    drill_session(table)
    keyboard_session(table)
    missing_workbook_session()
    for lang in ("C.UTF-8", "zh_CN.UTF-8"):
        screenshot_session(lang)


run(main, 420, "wine e2e")
