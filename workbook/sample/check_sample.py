# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks the generated sample workbook with xlrd: every cell as the CSV says (whole numbers as
numbers, the flag column as text), and the word list as the program needs it: the eight columns,
unique serial numbers, at least 10 words in each lesson 1 to 48, both categories in both volumes,
no word marked, and a few rows without 日文 or 中文.

usage: check_sample.py WORKBOOK CSV"""
import collections
import csv
import re
import sys

import xlrd

HEADER = ['序号', '所属课文', '假名', '日文', '词性', '中文', '词语分类', '易忘词库']


def fail(msg):
    print('FAULT:', msg)
    sys.exit(1)


def main(xls, csv_path):
    with open(csv_path, encoding='utf-8', newline='') as f:
        source = list(csv.reader(f))
    sheet = xlrd.open_workbook(xls).sheet_by_name('sheet1')
    if sheet.nrows != len(source):
        fail(f'{sheet.nrows} rows in the workbook, {len(source)} lines in the CSV')
    if sheet.row_values(0) != HEADER:
        fail(f'header {sheet.row_values(0)}')

    for r, line in enumerate(source):
        for c in range(len(HEADER)):
            cell, want = sheet.cell(r, c), line[c]
            if want == '':
                ok = cell.ctype == xlrd.XL_CELL_EMPTY
            elif r > 0 and c != 7 and re.fullmatch(r'-?[0-9]+', want):
                ok = cell.ctype == xlrd.XL_CELL_NUMBER and cell.value == int(want)
            else:
                ok = cell.ctype == xlrd.XL_CELL_TEXT and cell.value == want
            if not ok:
                fail(f'row {r + 1} column {HEADER[c]}: {cell!r}, CSV has {want!r}')

    rows = [sheet.row_values(r) for r in range(1, sheet.nrows)]
    serials = [row[0] for row in rows]
    if sorted(serials) != list(range(1, len(rows) + 1)):
        fail('序号 is not 1..N without repeats')
    lessons = collections.Counter(int(row[1]) for row in rows)
    if set(lessons) != set(range(1, 49)) or min(lessons.values()) < 10:
        fail(f'words per lesson: {sorted(lessons.items())}')
    for first, last in ((1, 24), (25, 48)):
        kinds = {row[6] for row in rows if first <= row[1] <= last}
        if kinds != {'单词', '短语'}:
            fail(f'lessons {first}-{last} hold categories {kinds}')
    # A new learner's forgotten-words list starts empty.
    flagged = [row[0] for row in rows if row[7] != '']
    if flagged:
        fail(f'marked in the sample: 序号 {flagged}')
    no_written = sum(1 for row in rows if row[3] == '')
    no_chinese = sum(1 for row in rows if row[5] == '')
    if not no_written or not no_chinese:
        fail('no row without 日文 or without 中文')
    if any(row[2] == '' for row in rows):
        fail('a row without kana')
    print(f'OK {len(rows)} words, none marked, {no_written} without 日文, {no_chinese} without 中文')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
