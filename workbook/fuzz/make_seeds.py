# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Makes the fuzz seeds of this folder (run with Debian's python3, which has xlwt):
/usr/bin/python3 make_seeds.py seeds/

- vocab.xls: a small word sheet as the program uses it (shared strings, numbers, flags), by xlwt
- vocab_v4.xls: the same Workbook stream in a version-4 compound file (4096-byte sectors)
- two_sheets.xls: sheet1 second among two sheets, an empty cell with a format, a formula
"""
import io
import struct
import sys

import olefile
import xlwt


def vocab(book):
    sheet = book.add_sheet("sheet1")
    header = ["序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"]
    rows = [
        [1, 1, "わたし", "私", "代", "我", "单词", "1"],
        [2, 1, "がくせい", "学生", "名", "学生", "单词", ""],
        [3, 2, "これ", "", "代", "这个", "单词", None],
        [4, 25, "おはようございます", "", "", "早上好", "短语", " 1"],
        [5, 48, "ありがとう", "", "感", "", "短语", "1.0"],
    ]
    for c, name in enumerate(header):
        sheet.write(0, c, name)
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
    return sheet


def to_bytes(book):
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()


def version4(workbook):
    """A version-4 file: 0 FAT, 1 directory, 2.. the Workbook stream (at least 4096 bytes)."""
    ss = 4096
    workbook = workbook + b"\0" * max(0, 4096 - len(workbook))
    n = (len(workbook) + ss - 1) // ss
    header = bytearray(ss)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 24, 0x3E, 4, 0xFFFE, 12, 6)
    struct.pack_into("<IIIIIIIIII", header, 40, 1, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0, 0)
    struct.pack_into("<I", header, 76, 0)
    for i in range(1, 109):
        struct.pack_into("<I", header, 76 + 4 * i, 0xFFFFFFFF)
    fat = [0xFFFFFFFD, 0xFFFFFFFE] + [3 + i if i + 1 < n else 0xFFFFFFFE for i in range(n)]
    fat += [0xFFFFFFFF] * (ss // 4 - len(fat))
    directory = bytearray(ss)

    def entry(i, name, kind, left, right, child, start, size):
        e = bytearray(128)
        raw = name.encode("utf-16-le")
        e[0:len(raw)] = raw
        struct.pack_into("<HBBIII", e, 64, len(raw) + 2 if name else 0, kind, 1, left, right, child)
        struct.pack_into("<IQ", e, 116, start, size)
        directory[128 * i:128 * (i + 1)] = e

    for i in range(ss // 128):
        entry(i, "", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0)
    entry(0, "Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFE, 0)
    entry(1, "Workbook", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 2, len(workbook))
    body = workbook + b"\0" * (n * ss - len(workbook))
    return bytes(header) + struct.pack("<%dI" % (ss // 4), *fat) + bytes(directory) + body


def main(folder):
    book = xlwt.Workbook(encoding="utf-8")
    vocab(book)
    plain = to_bytes(book)
    open(folder + "/vocab.xls", "wb").write(plain)
    stream = olefile.OleFileIO(plain).openstream("Workbook").read()
    open(folder + "/vocab_v4.xls", "wb").write(version4(stream))

    book = xlwt.Workbook(encoding="utf-8")
    other = book.add_sheet("Notes")
    other.write(0, 0, "first sheet")
    sheet = vocab(book)
    sheet.write(6, 7, "", xlwt.easyxf("font: bold on"))
    sheet.write(6, 0, xlwt.Formula("A5+1"))
    open(folder + "/two_sheets.xls", "wb").write(to_bytes(book))


if __name__ == "__main__":
    main(sys.argv[1])
