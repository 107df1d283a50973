# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes a vocabulary workbook as another program writes it (xlwt: no INDEX, DBCELL or EXTSST, the
strings in the shared table), for the tests that save over it. usage: make_xlwt_workbook.py OUT"""
import sys

import xlwt

HEADER = ['序号', '所属课文', '假名', '日文', '词性', '中文', '词语分类', '易忘词库']
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('sheet1')
for c, name in enumerate(HEADER):
    sheet.write(0, c, name)
for r in range(1, 301):
    for c, value in enumerate([r, r % 48 + 1, 'かな%d' % r, '日文%d' % r, '名', '中文%d' % r, '单词',
                               '1' if r % 7 == 0 else '']):
        if value != '':
            sheet.write(r, c, value)
book.save(sys.argv[1])
