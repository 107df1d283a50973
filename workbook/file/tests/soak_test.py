#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Soak: for SECONDS, three writers flag and unflag words of one workbook, two of them velumin-query
processes (one process per update) and one the drill's data source (one process, the workbook
opened once), while a reader opens and reads the workbook in a loop. The reader must never meet a
partial or unreadable file; afterwards the file must hold, for every word, what the last update
reported as done left there, and nothing may be left beside it.
usage: soak_test.py VELUMIN_QUERY SOAK_WRITER [SECONDS]"""
import os
import shutil
import subprocess
import sys
import threading
import time

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'testing'))
from velumin_checks import FLAG, writers_folder, write_numbered_words  # noqa: E402

TOOL, DS_WRITER = sys.argv[1], sys.argv[2]
SECONDS = int(sys.argv[3]) if len(sys.argv) > 3 else 20
WRITERS, EACH = 3, 12

work, env = writers_folder('velumin-soak-')
book_path = os.path.join(work, 'book.xls')
write_numbered_words(book_path, WRITERS * EACH + 10)

end = time.monotonic() + SECONDS
failures = []
state = {}      # serial -> flag the last reported success left
done = [0]      # updates reported done
refused = [0]   # updates reported failed
lock = threading.Lock()


def report(serial, ok, flag):
    with lock:
        if ok:
            state[serial] = flag
            done[0] += 1
        else:
            refused[0] += 1


def query_writer(w):
    """Writer w owns serials w+1, w+1+WRITERS, ...: one velumin-query process per update."""
    serials = [1 + w + k * WRITERS for k in range(EACH)]
    mine = {s: False for s in serials}
    i = 0
    while time.monotonic() < end:
        serial = serials[i % EACH]
        i += 1
        flag = not mine[serial]
        p = subprocess.run([TOOL, book_path, "update [sheet1$] set 易忘词库 = %s where 序号 = %d"
                            % ('1' if flag else "''", serial)], capture_output=True, env=env)
        err = p.stderr.decode('utf-8', 'replace')
        if p.returncode == 86 or 'Sanitizer' in err or 'runtime error:' in err:
            failures.append('sanitizer finding in velumin-query:\n' + err)
            return
        if p.returncode == 0:
            mine[serial] = flag
        else:
            reasons.add(err.strip())
        report(serial, p.returncode == 0, flag)


reads = [0]
reasons = set()  # why updates were refused


def reader():
    while time.monotonic() < end:
        try:
            rows = xlrd.open_workbook(book_path).sheet_by_name('sheet1')
            rows.cell_value(rows.nrows - 1, FLAG)
            reads[0] += 1
        except Exception as e:  # noqa: BLE001 - any failure to read is the finding
            failures.append('the reader met an unreadable workbook: %r' % e)
            return


threads = [threading.Thread(target=query_writer, args=(w,)) for w in (0, 1)] + [threading.Thread(target=reader)]
for t in threads:
    t.start()
# The third writer: the drill's data source, owning serials 3, 6, 9, ...
ds = subprocess.run([DS_WRITER, book_path, '3', str(WRITERS), str(EACH), str(SECONDS)], capture_output=True, env=env)
for t in threads:
    t.join()
if ds.returncode != 0:
    failures.append('the data source writer failed (%d): %s' % (ds.returncode, ds.stderr.decode('utf-8', 'replace')))
for line in ds.stdout.decode().split('\n'):
    if line:
        parts = line.split()
        report(int(parts[1]), parts[0] == 'ok', parts[0] == 'ok' and parts[2] == '1')
        if parts[0] != 'ok':
            reasons.add('the data source: ' + ' '.join(parts[2:]))

rows = xlrd.open_workbook(book_path).sheet_by_name('sheet1')
in_file = {int(rows.cell_value(r, 0)): rows.cell_value(r, FLAG) == '1' for r in range(1, rows.nrows)}
wrong = sorted(s for s, flag in state.items() if in_file.get(s) != flag)
if wrong:
    failures.append('words whose last reported update is not in the file: %s' % wrong)
strays = sorted(s for s, flag in in_file.items() if flag and s not in state)
if strays:
    failures.append('flags nobody reported: %s' % strays)
leftovers = sorted(n for n in os.listdir(work) if n not in ('book.xls', 'odbc'))
if leftovers:
    failures.append('files left behind: %s' % leftovers)
shutil.rmtree(work)

print('%d s, 3 writers: %d updates reported done, %d refused; %d words, the last reported state of '
      '%d of them found in the file (xlrd); %d reads, none partial; left beside the workbook: %s'
      % (SECONDS, done[0], refused[0], len(state), len(state) - len(wrong), reads[0],
         ', '.join(leftovers) if leftovers else 'nothing'))
for r in sorted(reasons):
    print('refused:', r)
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
