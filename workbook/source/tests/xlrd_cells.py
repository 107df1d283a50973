# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints every value cell of every sheet as "sheet<TAB>row<TAB>col<TAB>type<TAB>value" (xlrd's view),
# so a test can compare a workbook before and after a change.
import sys

import xlrd

# Some sample workbooks carry defined names xlrd cannot evaluate; names do not matter here.
xlrd.book.Book.names_epilogue = lambda self: None

book = xlrd.open_workbook(sys.argv[1])
for index, sheet in enumerate(book.sheets()):
    print("%d\tsheet\t%s" % (index, ascii(sheet.name)))
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            print("%d\t%d\t%d\t%d\t%s" % (index, r, c, cell.ctype, ascii(cell.value)))
