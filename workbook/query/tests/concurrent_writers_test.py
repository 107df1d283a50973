#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Several velumin-query processes flag different words of one workbook at the same time. Every
update a process reports as done must be in the file afterwards, as an independent reader (xlrd)
sees it, and no temporary file may be left behind. Usage:
concurrent_writers_test.py PATH_TO_VELUMIN_QUERY [WRITERS] [WORDS_EACH]"""
import os
import shutil
import subprocess
import sys
import threading

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'testing'))
from velumin_checks import FLAG, writers_folder, write_numbered_words  # noqa: E402

TOOL = sys.argv[1]
WRITERS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
EACH = int(sys.argv[3]) if len(sys.argv) > 3 else 40
ROWS = WRITERS * EACH + 20

work, env = writers_folder('velumin-writers-')
book_path = os.path.join(work, 'book.xls')
write_numbered_words(book_path, ROWS)

# Writer w flags serials w+1, w+1+WRITERS, ...: disjoint sets, interleaved over the sheet.
results = {}  # serial -> (exit status, stderr)


def writer(w):
    for k in range(EACH):
        serial = 1 + w + k * WRITERS
        p = subprocess.run([TOOL, book_path, 'update [sheet1$] set 易忘词库 = 1 where 序号 = %d' % serial],
                           capture_output=True, env=env)
        results[serial] = (p.returncode, p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace'))


threads = [threading.Thread(target=writer, args=(w,)) for w in range(WRITERS)]
for t in threads:
    t.start()
for t in threads:
    t.join()

failures = []
if len(results) != WRITERS * EACH:
    failures.append('only %d of %d updates ran' % (len(results), WRITERS * EACH))
done = {s for s, (rc, out, _) in results.items() if rc == 0}
for serial, (rc, out, err) in sorted(results.items()):
    if rc == 86 or 'Sanitizer' in err or 'runtime error:' in err:
        failures.append('sanitizer finding for serial %d:\n%s' % (serial, err))
    elif rc != 0:
        # A writer that cannot get its turn may refuse, but never within a wait this generous.
        failures.append('serial %d: exit %d: %s' % (serial, rc, err.strip()))
    elif out != '1\n':
        failures.append('serial %d: reported %r rows' % (serial, out))

rows = xlrd.open_workbook(book_path).sheet_by_name('sheet1')
flagged = {int(rows.cell_value(r, 0)) for r in range(1, rows.nrows) if rows.cell_value(r, FLAG) == '1'}
lost = sorted(done - flagged)
if lost:
    failures.append('%d of %d updates reported as done are missing: %s' % (len(lost), len(done), lost))
if flagged - done:
    failures.append('flags nobody reported: %s' % sorted(flagged - done))
leftovers = sorted(n for n in os.listdir(work) if n not in ('book.xls', 'odbc'))
if leftovers:
    failures.append('files left behind: %s' % leftovers)

shutil.rmtree(work)
print('%d writers x %d updates: %d reported done, %d flags in the file' % (WRITERS, EACH, len(done), len(flagged)))
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
