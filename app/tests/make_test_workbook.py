#!/usr/bin/python3
"""A small vocabulary workbook for the program's own tests: sheet1 with the eight columns.

Usage: make_test_workbook.py OUT.xls
"""
import sys

import xlwt

COLUMNS = ["序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"]
ROWS = [
    (1, 1, "がくせい", "学生", "名", "学生", "单词", ""),
    (2, 1, "せんせい", "先生", "名", "老师", "单词", "1"),
    (3, 2, "たべる", "食べる", "动2", "吃", "单词", ""),
    (4, 2, "おはようございます", "", "", "早上好", "短语", ""),
    (5, 25, "やま", "山", "名", "", "单词", ""),
    (6, 48, "よろしくおねがいします", "よろしくお願いします", "", "请多关照", "短语", "1"),
]


def main(out):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("sheet1")
    for col, name in enumerate(COLUMNS):
        sheet.write(0, col, name)
    for r, row in enumerate(ROWS, start=1):
        for col, value in enumerate(row):
            sheet.write(r, col, value)
    book.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
