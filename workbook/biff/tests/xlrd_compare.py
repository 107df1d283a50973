#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks the BIFF8 reader and patcher against xlrd on real workbooks.

For each .xls given:
  1. every cell our reader finds equals what xlrd reads (value, type, dates), sheet by sheet;
  2. on a copy, a set of edits is patched into each worksheet in turn (a number
     changed, a text set, a cell cleared, a cell added in a new column past the used range, a cell
     added in a new row, a cell inside a MULRK changed) and the file saved through CompoundFile;
     xlrd then reads every cell of the saved file as expected, with and without formatting info,
     our reader agrees with xlrd on it, and every stream but Workbook is byte-identical (olefile);
  3. the patch leaves no new INDEX/DBCELL/ROW/DIMENSIONS inconsistency (biff_tool check);
  4. a formula cell is refused.
Run with Debian's python3 (/usr/bin/python3), which has python3-xlrd and python3-olefile.
"""
import argparse
import json
import os
import struct
import subprocess
import sys

import olefile
import xlrd
import xlrd.book

# Some sample files carry defined names xlrd cannot evaluate; the names do not matter here.
xlrd.book.Book.names_epilogue = lambda self: None

failures = []


def fail(sample, message):
    failures.append("%s: %s" % (sample, message))
    print("FAIL %s: %s" % (sample, message))


def run_tool(tool, *args, expect_ok=True):
    proc = subprocess.run([tool] + list(args), capture_output=True, text=True)
    if expect_ok and proc.returncode != 0:
        raise RuntimeError("biff_tool %s failed: %s" % (args[0], proc.stderr.strip()))
    return proc


def xlrd_cells(book):
    """{sheet name: {(row, col): (ctype, value)}} of every non-empty cell."""
    sheets = []
    for sh in book.sheets():
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                cells[(r, c)] = (cell.ctype, cell.value)
        sheets.append((sh.name, cells))
    return sheets


def our_cells(dump):
    sheets = []
    for s in dump["sheets"]:
        if not s["worksheet"]:
            continue
        cells = {}
        for row, col, kind, value, is_date, _formula, _xf in s["cells"]:
            if kind == "number":
                ctype = xlrd.XL_CELL_DATE if is_date else xlrd.XL_CELL_NUMBER
            else:
                ctype = {"text": xlrd.XL_CELL_TEXT, "boolean": xlrd.XL_CELL_BOOLEAN,
                         "error": xlrd.XL_CELL_ERROR}[kind]
            cells[(row, col)] = (ctype, value)
        sheets.append((s["name"], cells))
    return sheets


def same_value(a, b):
    if a[0] != b[0]:
        return False
    if isinstance(a[1], float) or isinstance(b[1], float):
        return float(a[1]) == float(b[1])
    return a[1] == b[1]


def compare(sample, what, expected, actual):
    ok = True
    if [n for n, _ in expected] != [n for n, _ in actual]:
        fail(sample, "%s: sheet names %r != %r" % (what, [n for n, _ in expected], [n for n, _ in actual]))
        return False
    for (name, exp), (_, act) in zip(expected, actual):
        for key in sorted(set(exp) | set(act)):
            if key not in exp or key not in act or not same_value(exp[key], act[key]):
                fail(sample, "%s: sheet %r cell %r: expected %r, got %r" % (what, name, key, exp.get(key), act.get(key)))
                ok = False
    return ok


def records(stream, start):
    """The top-level records of the substream whose BOF is at start: (id, offset, data)."""
    out, pos, depth = [], start, 0
    while pos + 4 <= len(stream):
        rid, length = struct.unpack_from("<HH", stream, pos)
        if depth <= 1:
            out.append((rid, pos, stream[pos + 4:pos + 4 + length]))
        if rid == 0x0809:
            depth += 1
        pos += 4 + length
        if rid == 0x000A:
            depth -= 1
            if depth == 0:
                break
    return out


def plan_edits(stream, dump, sheet_index):
    """Edits for the chosen sheet, and the xlrd-style result each should have."""
    sheet = dump["sheets"][sheet_index]
    cells = [c for c in sheet["cells"] if not c[5]]
    taken = set()
    edits = []  # (edit, key, expected (ctype, value) or None)

    def free(c):
        return (c[0], c[1]) not in taken

    mulrk, row_records = [], set()
    for rid, _pos, data in records(stream, sheet["offset"]):
        if rid == 0x00BD:
            row, first = struct.unpack_from("<HH", data, 0)
            last = struct.unpack_from("<H", data, len(data) - 2)[0]
            mulrk.append((row, first, last))
        elif rid == 0x0208:
            row_records.add(struct.unpack_from("<H", data, 0)[0])
    if mulrk:
        # One cell changed in the middle of a MULRK, its last cell cleared: the record splits.
        row, first, last = mulrk[0]
        col = first + 1 if last - first >= 2 else first
        edits.append(("n:%d:%d:123.25" % (row, col), (row, col), "number", 123.25))
        taken.add((row, col))
        if last > col:
            edits.append(("c:%d:%d" % (row, last), (row, last), "clear", None))
            taken.add((row, last))
    numbers = [c for c in cells if c[2] == "number" and free(c)]
    if numbers:
        c = numbers[0]
        edits.append(("n:%d:%d:%r" % (c[0], c[1], c[3] + 1.5), (c[0], c[1]), "number", c[3] + 1.5))
        taken.add((c[0], c[1]))
    texts = [c for c in cells if c[2] == "text" and free(c)] or [c for c in cells if free(c)]
    if texts:
        c = texts[0]
        edits.append(("t:%d:%d:改 patched ✓" % (c[0], c[1]), (c[0], c[1]), "text", "改 patched ✓"))
        taken.add((c[0], c[1]))
    rest = [c for c in cells if free(c)]
    if rest:
        c = rest[-1]
        edits.append(("c:%d:%d" % (c[0], c[1]), (c[0], c[1]), "clear", None))
        taken.add((c[0], c[1]))
    all_cells = sheet["cells"] or [[0, 0]]
    max_col = max(c[1] for c in all_cells)
    max_row = max(c[0] for c in all_cells)
    row0 = all_cells[0][0]
    edits.append(("t:%d:%d:new column" % (row0, max_col + 2), (row0, max_col + 2), "text", "new column"))
    edits.append(("n:%d:0:7" % (max_row + 3), (max_row + 3, 0), "number", 7.0))
    used_rows = {c[0] for c in all_cells} | row_records
    gaps = [r for r in range(min(used_rows), max_row) if r not in used_rows]
    if gaps:
        # A row between others that has no ROW record yet.
        edits.append(("t:%d:1:gap" % gaps[0], (gaps[0], 1), "text", "gap"))
    return edits


def streams(path):
    """{stream path: bytes} of every stream in a compound file."""
    ole = olefile.OleFileIO(path)
    try:
        return {"/".join(p): ole.openstream(p).read() for p in ole.listdir(streams=True, storages=False)}
    finally:
        ole.close()


def check_patch(sample, tool, work, path, stream, dump, sheet_index):
    edits = plan_edits(stream, dump, sheet_index)
    out_path = os.path.join(work, "%s.%d.patched.xls" % (sample, sheet_index))
    run_tool(tool, "patch", path, out_path, str(sheet_index), *[e[0] for e in edits])
    old_streams, new_streams = streams(path), streams(out_path)
    if sorted(old_streams) != sorted(new_streams):
        fail(sample, "stream list changed: %r -> %r" % (sorted(old_streams), sorted(new_streams)))
    for name in old_streams:
        if name != "Workbook" and old_streams[name] != new_streams.get(name):
            fail(sample, "stream %r changed" % name)
    patched = new_streams.get("Workbook", b"")

    before = xlrd_cells(xlrd.open_workbook(file_contents=stream))
    name = dump["sheets"][sheet_index]["name"]
    expected = []
    for sheet_name, cells in before:
        cells = dict(cells)
        if sheet_name == name:
            for _edit, key, kind, value in edits:
                old = cells.pop(key, None)
                if kind == "text":
                    cells[key] = (xlrd.XL_CELL_TEXT, value)
                elif kind == "number":
                    # A changed cell keeps its format, so a date stays a date.
                    keep_date = old is not None and old[0] == xlrd.XL_CELL_DATE
                    cells[key] = (xlrd.XL_CELL_DATE if keep_date else xlrd.XL_CELL_NUMBER, value)
        expected.append((sheet_name, cells))
    after_book = xlrd.open_workbook(out_path)
    compare(sample, "patched (xlrd)", expected, xlrd_cells(after_book))
    formatted = xlrd.open_workbook(out_path, formatting_info=True)
    compare(sample, "patched (xlrd with formatting)", expected, xlrd_cells(formatted))
    patched_dump = json.loads(run_tool(tool, "dump", out_path).stdout)
    compare(sample, "patched (ours vs xlrd)", xlrd_cells(after_book), our_cells(patched_dump))

    problems_before = json.loads(run_tool(tool, "check", path).stdout)
    problems_after = json.loads(run_tool(tool, "check", out_path).stdout)
    for k, (b, a) in enumerate(zip(problems_before, problems_after)):
        new = sorted(set(a) - set(b))
        if new:
            fail(sample, "worksheet %d: patch introduced %r" % (k, new))

    formulas = [c for c in dump["sheets"][sheet_index]["cells"] if c[5]]
    if formulas:
        c = formulas[0]
        proc = run_tool(tool, "patch", path, out_path + ".formula", str(sheet_index),
                        "n:%d:%d:1" % (c[0], c[1]), expect_ok=False)
        if proc.returncode != 3 or "formula" not in proc.stderr:
            fail(sample, "overwriting a formula cell was not refused: %s" % proc.stderr.strip())
    print("ok %s: %d edits on sheet %r" % (sample, len(edits), name))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    for path in args.files:
        sample = os.path.basename(path)
        stream = streams(path)["Workbook"]
        dump = json.loads(run_tool(args.tool, "dump", path).stdout)
        if compare(sample, "read", xlrd_cells(xlrd.open_workbook(path)), our_cells(dump)):
            print("ok %s: read" % sample)
        worksheets = [i for i, s in enumerate(dump["sheets"]) if s["worksheet"]]
        for sheet_index in worksheets:
            try:
                check_patch(sample, args.tool, args.work, path, stream, dump, sheet_index)
            except Exception as e:  # a tool failure is a test failure, reported per sample
                fail(sample, "patch of sheet %d: %s" % (sheet_index, e))
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
