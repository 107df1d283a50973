# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints "serial<TAB>flag" for every data row of sheet1 as xlrd reads it: an independent reader's
# view of the forgotten-words column after the program changed it.
import sys

import xlrd

sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_name("sheet1")
header = [str(v) for v in sheet.row_values(0)]
serial, flag = header.index("序号"), header.index("易忘词库")
for r in range(1, sheet.nrows):
    value = sheet.cell_value(r, flag)
    if isinstance(value, float) and value == int(value):
        value = int(value)
    print("%d\t%s" % (int(sheet.cell_value(r, serial)), value))
