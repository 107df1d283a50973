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
import tempfile
import threading

import xlrd
import xlwt

TOOL = sys.argv[1]
WRITERS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
EACH = int(sys.argv[3]) if len(sys.argv) > 3 else 40
HEADER = ['序号', '所属课文', '假名', '日文', '词性', '中文', '词语分类', '易忘词库']
ROWS = WRITERS * EACH + 20
FLAG = HEADER.index('易忘词库')

work = tempfile.mkdtemp(prefix='velumin-writers-')
os.makedirs(os.path.join(work, 'odbc'))
env = dict(os.environ, ODBCSYSINI=os.path.join(work, 'odbc'), HOME=work, LANG='C.UTF-8')
env['ASAN_OPTIONS'] = 'exitcode=86:' + os.environ.get('ASAN_OPTIONS', '')
env['UBSAN_OPTIONS'] = 'exitcode=86:print_stacktrace=1:' + os.environ.get('UBSAN_OPTIONS', '')
for name in ('ODBCINSTINI', 'LC_ALL', 'LC_MESSAGES', 'LANGUAGE'):
    env.pop(name, None)
book_path = os.path.join(work, 'book.xls')

book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('sheet1')
for c, name in enumerate(HEADER):
    sheet.write(0, c, name)
for r in range(1, ROWS + 1):
    for c, value in enumerate([r, r % 48 + 1, 'かな%d' % r, '日文%d' % r, '名', '中文%d' % r, '单词']):
        sheet.write(r, c, value)
book.save(book_path)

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
