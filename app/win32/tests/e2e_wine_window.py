# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows program under Wine on the X display that scripts/windows.sh provides (Xvfb with
# openbox), driven by xdotool and read from outside by window_probe.exe: the window at the
# catalogue's geometry, Tab order, keys before a drill, a library chosen and a drill built and
# stepped with the mouse and with the five keys, the marks as xlrd finds them in the saved file, the
# lesson boxes' arrows and tidying, a message box that takes the keys while open, Esc with exit code
# 0, and the missing-workbook box with exit code 0. Screenshots of a drill under LANG=C.UTF-8 and
# zh_CN.UTF-8.
#
# Usage: e2e_wine_window.py VELUMIN_EXE WINDOW_PROBE_EXE CATALOGUE_CPP LOCPATH SHOT_FOLDER
import ast
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import xlrd
import xlwt

VELUMIN, PROBE, CATALOGUE, LOCPATH, SHOTS = map(os.path.realpath, sys.argv[1:6])
NAME = "新标准日本语初级词汇表.xls"
WORDS = [  # serial, kana, written form, part of speech, meaning
    (101, "さくら", "桜", "名", "樱花"),
    (102, "いぬ", "犬", "名", "狗"),
    (103, "ねこ", "猫", "名", "猫"),
    (104, "たべる", "食べる", "动", "吃"),
    (105, "はな", "花", "名", "花"),
]
# Client coordinates of what is clicked (group box place + control place + a bit).
CHOOSE, BUILD = (48, 396), (136, 396)
BACK, ADD, REVEAL, REMOVE, FORWARD = ((x + 40, 396) for x in (199, 287, 375, 463, 551))
KANA_DISPLAY = (199 + 148 + 8, 6 + 24 + 12)
RANGE_RADIO = (7 + 16 + 8, 6 + 96 + 12)
FIRST_DOWN = (7 + 53 + 9, 6 + 120 + 15)  # lower half of 编辑框_课文起's arrows
LAST_UP = (7 + 119 + 9, 6 + 120 + 5)  # upper half of 编辑框_课文止's arrows
LAST_EDIT = (7 + 99 + 10, 6 + 120 + 10)
DRILL_BUTTONS = ["按钮_上一个", "按钮_加入易忘词库", "按钮_显示全部", "按钮_删除易忘词库", "按钮_下一个"]

failures = []
processes = []
work = tempfile.mkdtemp(prefix="velumin-wine-e2e.")


def fail(message):
    print("FAIL:", message, flush=True)
    failures.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def catalogue():
    """The control table as core/control_catalogue.cpp writes it: name -> entry."""
    entries = {}
    pattern = re.compile(r'\{("[^"]*"), K::(\w+), (nullptr|"[^"]*"), (\d+), (\d+), (\d+), (\d+), ("(?:[^"\\]|\\.)*"), '
                         r'(true|false), (true|false), A::\w+\}')
    for m in pattern.finditer(open(CATALOGUE, encoding="utf-8").read()):
        name, kind, container, x, y, w, h, caption, disabled, checked = m.groups()
        entries[ast.literal_eval(name)] = {
            "kind": kind, "container": "" if container == "nullptr" else ast.literal_eval(container),
            "rect": [int(x), int(y), int(w), int(h)], "caption": ast.literal_eval(caption),
            "disabled": disabled == "true", "checked": checked == "true"}
    return entries


def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.strip()


def wait_for(predicate, seconds=15.0):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.15)
    return predicate()


def probe():
    # through a file, not a pipe: a Wine service the probe happens to start would hold a pipe open
    with tempfile.TemporaryFile(dir=work) as out:
        subprocess.run(["wine", PROBE], stdout=out, stderr=subprocess.DEVNULL, timeout=30)
        out.seek(0)
        try:
            return json.loads(out.read().decode("utf-8"))
        except ValueError:
            return {}


def write_workbook(folder):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("sheet1")
    for c, h in enumerate(["序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"]):
        sheet.write(0, c, h)
    for r, (serial, kana, written, pos, meaning) in enumerate(WORDS, 1):
        for c, v in enumerate([serial, 1, kana, written, pos, meaning, "单词", ""]):
            sheet.write(r, c, v)
    os.makedirs(folder, exist_ok=True)
    book.save(os.path.join(folder, NAME))


def flags(folder):
    sheet = xlrd.open_workbook(os.path.join(folder, NAME)).sheet_by_name("sheet1")
    return {int(sheet.cell_value(r, 0)): str(sheet.cell_value(r, 7)).replace(".0", "") for r in range(1, sheet.nrows)}


def entry_of(serial):
    _, kana, written, pos, meaning = next(w for w in WORDS if w[0] == serial)
    return "\r\n 假名：%s\r\n 日文：%s\r\n 词性：[%s]\r\n 中文：%s\r\n" % (kana, written, pos, meaning)


class Velumin:
    """One run of the program in a folder under a locale."""

    def __init__(self, folder, lang):
        env = dict(os.environ, LANG=lang, LC_ALL=lang, LOCPATH=LOCPATH)
        self.process = subprocess.Popen(["wine", VELUMIN], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        processes.append(self.process)
        self.wid = None

    def window(self):
        self.wid = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^Velumin$").split()[:1], 90)
        if not self.wid:
            raise RuntimeError("no Velumin window")
        self.wid = self.wid[0]
        wait_for(lambda: probe().get("main", {}).get("active"), 10)
        return self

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
        time.sleep(0.3)

    def key(self, *keys):
        for k in keys:
            xdo("key", k)
            time.sleep(0.25)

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

    # Tab: the window's buttons, then each group box's tab stops, only the checked radio button of
    # a group; disabled controls are passed over.
    chain = [v.main()["focus"]]
    for _ in range(8):
        v.key("Tab")
        chain.append(v.main()["focus"])
    check(chain == ["按钮_选词库", "按钮_背默", "单选框_新标准日本语初级全部", "选择框_单词", "选择框_短语", "单选框_混合",
                    "编辑框_显示", "单选框_顺序背默", "按钮_选词库"], "Tab order %r" % chain)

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
        expected = {w[0]: marked.get(w[0], "") for w in WORDS}
        check(flags(folder) == expected, "after %s the file holds %r" % (action, flags(folder)))
    # the write lock's file stays (deleting it could split the lock between writers); nothing else may
    leftovers = [f for f in os.listdir(folder) if f not in (NAME, "." + NAME + ".lock")]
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
        bid = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^错误：$").split()[:1], 60)
        if bid:
            xdo("windowactivate", "--sync", bid[0])
        time.sleep(0.3)
        xdo("key", "Return")
    check(v.exit_code() == 0, "missing workbook: exit code not 0")


def give_up(signum, frame):
    raise TimeoutError("the test ran over its time")


signal.signal(signal.SIGALRM, give_up)
signal.alarm(170)
try:
    os.makedirs(SHOTS, exist_ok=True)
    if not os.environ.get("DISPLAY"):
        raise RuntimeError("no X display: scripts/windows.sh starts one")
    table = catalogue()
    check(len(table) == 38, "catalogue read with %d controls" % len(table))
    drill_session(table)
    missing_workbook_session()
    for lang in ("C.UTF-8", "zh_CN.UTF-8"):
        screenshot_session(lang)
except Exception as e:  # a crash of the test is a failure, with its reason
    fail("%s: %s" % (type(e).__name__, e))
finally:
    for p in processes:
        if p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(work, ignore_errors=True)

print("wine e2e: %s" % ("all checks passed" if not failures else "%d check(s) failed" % len(failures)))
sys.exit(1 if failures else 0)
