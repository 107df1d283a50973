# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the end-to-end tests of the real program share: the checks and their report, the processes a
test starts and ends, xdotool, waiting, the workbook they write and the flags they read back with
xlrd, and the control table as the program's own data.

A test imports it, runs its main through run(), and checks with check(); the X display comes from
virtual_display.sh (or, for the Wine tests, from scripts/windows.sh)."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import xlrd
import xlwt

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from velumin_checks import HEADER, check, fail, failures  # noqa: E402,F401 (the tests import them from here)

NAME = "新标准日本语初级词汇表.xls"
WORDS = [  # serial, kana, written form, part of speech, meaning; all of lesson 1
    (101, "さくら", "桜", "名", "樱花"),
    (102, "いぬ", "犬", "名", "狗"),
    (103, "ねこ", "猫", "名", "猫"),
    (104, "たべる", "食べる", "动", "吃"),
    (105, "はな", "花", "名", "花"),
]
# The keyboard walks' workbook: words and phrases, some on the forgotten-words list. A word may add
# its category and whether it is marked to the five fields above.
FORGOTTEN_WORDS = [
    (101, "さくら", "桜", "名", "樱花", "单词", False),
    (102, "いぬ", "犬", "名", "狗", "单词", True),
    (103, "ねこ", "猫", "名", "猫", "单词", False),
    (104, "たべる", "食べる", "动", "吃", "单词", True),
    (105, "おはよう", "お早う", "感", "早上好", "短语", True),
    (106, "どうぞよろしく", "", "", "请多关照", "短语", False),
]
# A word's 易忘词库 cell: marked is the text "1"; a word without a mark has no text there, whether the
# cell is empty or holds "".
MARKED, UNMARKED = ("text", "1"), ("", "")

processes = []
work = tempfile.mkdtemp(prefix="velumin-e2e.")


def start(args, **kw):
    """A process the test ends at the end, with its process group when it has one of its own."""
    p = subprocess.Popen(args, **kw)
    processes.append(p)
    return p


def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.strip()


def wait_for(predicate, seconds=10.0, step=0.1):
    """The predicate's first true value within `seconds`, or its last value."""
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def process_tree(pid):
    """`pid` and every process below it, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def window_of(pid, name, seconds=10.0):
    """The id of a visible window of the process `pid` (or of a process it started) whose title
    matches the regular expression `name`, as its _NET_WM_PID tells; None when none shows within
    `seconds`. Found by process, a window of another program with the same title never answers."""
    def find():
        for p in process_tree(pid):
            found = xdo("search", "--all", "--onlyvisible", "--pid", p, "--name", name).split()
            if found:
                return found[0]
        return None
    return wait_for(find, seconds)


def write_workbook(folder, words=WORDS):
    """The word sheet as xlwt writes it, under the name the program looks for: the eight columns,
    one lesson; words, none marked, unless a word says otherwise."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("sheet1")
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    for r, word in enumerate(words, 1):
        serial, kana, written, pos, meaning = word[:5]
        category, marked = word[5:7] if len(word) > 5 else ("单词", False)
        for c, v in enumerate([serial, 1, kana, written, pos, meaning, category, "1" if marked else ""]):
            sheet.write(r, c, v)
    os.makedirs(folder, exist_ok=True)
    book.save(os.path.join(folder, NAME))


_CELL_TYPES = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
               xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error",
               xlrd.XL_CELL_BLANK: "blank"}


def flags(path):
    """Serial -> the 易忘词库 cell as (type, value), as xlrd reads the file: MARKED, UNMARKED or what
    else is there (a number 1 reads ("number", 1.0), never MARKED)."""
    sheet = xlrd.open_workbook(path).sheet_by_name("sheet1")
    out = {}
    for r in range(1, sheet.nrows):
        cell = sheet.cell(r, 7)
        kind = _CELL_TYPES.get(cell.ctype, str(cell.ctype))
        out[int(sheet.cell_value(r, 0))] = UNMARKED if kind in ("empty", "blank", "text") and cell.value == "" \
            else (kind, cell.value)
    return out


def expected_flags(marked, words=WORDS):
    """The flags of a workbook of `words` in which the serials `marked` are marked."""
    return {w[0]: MARKED if w[0] in marked else UNMARKED for w in words}


def catalogue(path):
    """The control table (control_catalogue.json, written by the program's own code): name -> entry."""
    with open(path, encoding="utf-8") as f:
        return {e["name"]: e for e in json.load(f)}


def tab_stops(table):
    """The names of the controls Tab reaches as the window opens, in the catalogue's order: every
    enabled button, radio button, check box and edit box."""
    return [name for name, e in table.items()
            if e["kind"] in ("Button", "Radio", "Check", "Line", "Lesson", "Multi") and not e["disabled"]]


def run(main, seconds, label):
    """Runs main() under an alarm of `seconds`, ends every process it started and removes the work
    folder, prints the result and exits 1 on any failure."""
    def give_up(signum, frame):
        raise TimeoutError("the test ran over its time")

    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(seconds)
    try:
        main()
    except Exception as e:  # a crash of the test is a failure, with its reason
        fail("%s: %s" % (type(e).__name__, e))
    finally:
        signal.alarm(0)
        for p in reversed(processes):
            try:
                # its own process group (a bus launcher): the daemons it started go with it, also
                # when it has ended itself
                os.killpg(p.pid, signal.SIGKILL) if os.getpgid(p.pid) == p.pid else p.kill()
            except ProcessLookupError:
                pass
            p.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("%s: %s" % (label, "all checks passed" if not failures else "%d check(s) failed" % len(failures)))
    sys.exit(1 if failures else 0)
