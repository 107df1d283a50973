# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the Python checks share: the word sheet's columns, the report of failed checks, the
forgotten-words flags as xlrd (an independent reader) finds them in a saved file, and the folder and
environment of a test that starts writers of its own.

A script finds it with sys.path.insert(0, <the tree>/testing)."""
import os
import tempfile

import xlrd
import xlwt

HEADER = ["序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"]
FLAG = HEADER.index("易忘词库")

failures = []


def fail(message):
    print("FAIL:", message, flush=True)
    failures.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def flag_values(path):
    """(serial, 易忘词库 value) for every data row of sheet1 in sheet order, as xlrd reads the file;
    a whole number reads as an int."""
    sheet = xlrd.open_workbook(path).sheet_by_name("sheet1")
    header = [str(v) for v in sheet.row_values(0)]
    serial, flag = header.index("序号"), header.index("易忘词库")
    rows = []
    for r in range(1, sheet.nrows):
        value = sheet.cell_value(r, flag)
        if isinstance(value, float) and value == int(value):
            value = int(value)
        rows.append((int(sheet.cell_value(r, serial)), value))
    return rows


def writers_folder(prefix):
    """A fresh folder for a test whose processes write one workbook, and the environment they run in:
    an ODBC configuration of their own (no driver registered), UTF-8, and sanitizer findings as exit
    status 86."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.makedirs(os.path.join(work, "odbc"))
    env = dict(os.environ, ODBCSYSINI=os.path.join(work, "odbc"), HOME=work, LANG="C.UTF-8")
    env["ASAN_OPTIONS"] = "exitcode=86:" + os.environ.get("ASAN_OPTIONS", "")
    env["UBSAN_OPTIONS"] = "exitcode=86:print_stacktrace=1:" + os.environ.get("UBSAN_OPTIONS", "")
    for name in ("ODBCINSTINI", "LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        env.pop(name, None)
    return work, env


def write_numbered_words(path, rows):
    """sheet1 with the eight columns and `rows` words numbered from 1, none flagged, as xlwt writes it."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("sheet1")
    for c, name in enumerate(HEADER):
        sheet.write(0, c, name)
    for r in range(1, rows + 1):
        for c, value in enumerate([r, r % 48 + 1, "かな%d" % r, "日文%d" % r, "名", "中文%d" % r, "单词"]):
            sheet.write(r, c, value)
    book.save(path)
