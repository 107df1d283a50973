#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""velumin-query from the outside: workbooks made by an independent writer (xlwt), read back by an
independent reader (xlrd). Usage: velumin_query_test.py PATH_TO_VELUMIN_QUERY"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import traceback

import xlrd
import xlwt

TOOL = sys.argv[1]
HEADER = ['序号', '所属课文', '假名', '日文', '词性', '中文', '词语分类', '易忘词库']
# None: an empty cell (nothing written).
WORDS = [
    [1, 1, 'がくせい', '学生', '名', '学生', '单词', None],
    [2, 1, 'せんせい', '先生', '名', '老师', '单词', '1'],
    [3, 2, 'はじめまして', None, '寒暄语', '初次见面', '短语', None],
    [57, 24, 'たべます', '食べます', '动1', '吃', '单词', None],
    [58, 25, 'のみます', '飲みます', '动1', None, '单词', '1'],
    [59, 30, 'いただきます', None, '寒暄语', '我开动了', '短语', None],
    [100, 48, 'おだいじに', 'お大事に', '寒暄语', '请保重', '短语', '1'],
]

WORK = tempfile.mkdtemp(prefix='velumin-query-test-')
# The embedded engine serves: no ODBC driver of the Excel driver's name anywhere.
os.makedirs(os.path.join(WORK, 'odbc'))
BASE_ENV = dict(os.environ, ODBCSYSINI=os.path.join(WORK, 'odbc'), HOME=WORK)
BASE_ENV['ASAN_OPTIONS'] = 'exitcode=86:' + os.environ.get('ASAN_OPTIONS', '')
BASE_ENV['UBSAN_OPTIONS'] = 'exitcode=86:print_stacktrace=1:' + os.environ.get('UBSAN_OPTIONS', '')
for name in ('ODBCINSTINI', 'LC_ALL', 'LC_MESSAGES', 'LANG', 'LANGUAGE'):
    BASE_ENV.pop(name, None)


def run(*args, lang='C.UTF-8', **env):
    e = dict(BASE_ENV, LANG=lang)
    e.update(env)
    p = subprocess.run([TOOL, *args], capture_output=True, env=e)
    err = p.stderr.decode('utf-8', 'replace')
    # Under ASan/UBSan a finding must not pass for an expected failure with a reason on stderr.
    if 'Sanitizer' in err or 'runtime error:' in err or p.returncode == 86:
        raise AssertionError('sanitizer finding for %r:\n%s' % (args, err))
    return p.returncode, p.stdout.decode('utf-8'), err


def path(name):
    return os.path.join(WORK, name)


def make_xls(name, sheets):
    """sheets: list of (sheet name, rows); every row a list of cells (None = empty)."""
    book = xlwt.Workbook(encoding='utf-8')
    for sheet_name, rows in sheets:
        sheet = book.add_sheet(sheet_name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
    book.save(path(name))
    return path(name)


def vocabulary(name, words=WORDS, header=HEADER, extra_sheets=()):
    return make_xls(name, [('sheet1', [header] + words)] + list(extra_sheets))


def text_of(value):
    """A cell as ValueToText writes it: numbers in %.13g, empty as nothing."""
    if value is None:
        return ''
    if isinstance(value, (int, float)):
        return '%.13g' % value
    return value


def table(header, rows):
    return ''.join('\t'.join(text_of(v) for v in row) + '\n' for row in [header] + rows)


def read_sheet1(file):
    sheet = xlrd.open_workbook(file).sheet_by_name('sheet1')
    return [[(sheet.cell_type(r, c), sheet.cell_value(r, c)) for c in range(sheet.ncols)] for r in range(sheet.nrows)]


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_eq(actual, expected, what):
    if actual != expected:
        raise AssertionError('%s:\n--- expected\n%r\n--- actual\n%r' % (what, expected, actual))


# ---------------------------------------------------------------------------------------------------

def test_listing():
    many = [[i, 1 + i // 10, 'かな%d' % i, None, '名', '中文%d' % i, '单词', None] for i in range(1, 26)]
    file = vocabulary('list.xls', many, extra_sheets=[('备注', [['说明']])])
    code, out, err = run(file)
    expect_eq((code, err), (0, ''), 'listing exit and stderr')
    types = ['number', 'number', 'text', 'text', 'text', 'text', 'text', 'text']
    expected = ('Sheets: sheet1, 备注\nColumns of sheet1:\n' +
                ''.join('  %d\t%s\t%s\n' % (i + 1, n, t) for i, (n, t) in enumerate(zip(HEADER, types))) +
                'Rows: 25\nFirst rows:\n' + table(HEADER, many[:10]))
    expect_eq(out, expected, 'listing')

    code, out, err = run(file, lang='zh_CN.UTF-8')
    expect_eq(code, 0, 'Chinese listing exit')
    expect(out.startswith('工作表：sheet1、备注\nsheet1 的列：\n  1\t序号\t数值\n'), out)
    expect('数据行数：25\n' in out, out)


def test_check_good_and_bad():
    code, out, _ = run('--check', vocabulary('good.xls'))
    expect_eq((code, out), (0, 'The workbook will work with Velumin.\n'), 'check of a good workbook')

    # Each bad workbook: what must be named, exit 1.
    dup = [row[:] for row in WORDS] + [[58, 31, 'のみもの', '飲み物', '名', '饮料', '单词', None]]
    flags = [row[:] for row in WORDS]
    flags[0][7] = ' 1'
    flags[3][7] = '1.0'
    text_serials = [[str(row[0])] + row[1:] for row in WORDS]
    numeric_flags = [row[:7] + [1] for row in WORDS]
    cases = [
        ('dup.xls', vocabulary('dup.xls', dup), ['序号 58 is on more than one row: 6, 9.']),
        ('flags.xls', vocabulary('flags.xls', flags),
         ['Row 2 (序号 1): 易忘词库 holds " 1", not "1"', 'Row 5 (序号 57): 易忘词库 holds "1.0", not "1"']),
        ('missing.xls', vocabulary('missing.xls', [r[:7] for r in WORDS], HEADER[:7]),
         ['The column 易忘词库 is missing']),
        ('textserial.xls', vocabulary('textserial.xls', text_serials),
         ['The column 序号 is read as text; it must hold numbers.']),
        ('numflags.xls', vocabulary('numflags.xls', numeric_flags),
         ['The column 易忘词库 is read as numbers; it must hold text.']),
        ('nosheet.xls', make_xls('nosheet.xls', [('Words', [HEADER] + WORDS)]),
         ['There is no sheet named sheet1; the sheets are: Words.']),
    ]
    for name, file, needles in cases:
        code, out, _ = run('--check', file)
        expect_eq(code, 1, 'check exit of ' + name)
        for needle in needles:
            expect(needle in out, '%s: %r not in\n%s' % (name, needle, out))
        expect(out.endswith(' problem.\n') or out.endswith(' problems.\n'), out)
    # A column typed as text is the only problem of this one: the flags still count.
    code, out, _ = run('--check', path('textserial.xls'))
    expect_eq(out.count('\n- ') + out.startswith('- '), 1, 'one problem only:\n' + out)

    # Sheet names compare without case, as the driver's do.
    code, out, _ = run('--check', make_xls('upper.xls', [('Sheet1', [HEADER] + WORDS)]))
    expect_eq(code, 0, 'check of Sheet1: ' + out)

    code, out, _ = run('--check', path('dup.xls'), lang='zh_CN.UTF-8')
    expect('序号 58 出现在多行：6、9。' in out, out)
    expect(out.endswith('该工作簿有 1 处问题。\n'), out)


def unreadable_files():
    files = {}
    files['empty.xls'] = b''
    files['csv.xls'] = '序号,假名\n1,がくせい\n'.encode('utf-8')
    files['zip.xls'] = b'PK\x03\x04' + b'\0' * 200
    with open(path('good.xls'), 'rb') as f:
        good = f.read()
    files['truncated.xls'] = good[:700]
    for name, data in files.items():
        with open(path(name), 'wb') as f:
            f.write(data)
    return [path(n) for n in files] + [path('no-such-file.xls')]


def test_unreadable_workbooks():
    for file in unreadable_files():
        code, out, err = run('--check', file)
        expect_eq(code, 2, 'check exit of ' + file + ': ' + out)
        expect(out.startswith('The workbook cannot be read: '), out)
        for args in ([file], [file, 'select * from [sheet1$]']):
            code, out, err = run(*args)
            expect_eq((code, out != '' and args[1:] != []), (2, False), 'exit of %s: %s' % (args, err))
            expect(err != '', 'a reason for ' + file)
    code, out, _ = run('--check', path('csv.xls'), lang='zh_CN.UTF-8')
    expect_eq(code, 2, 'Chinese check of a CSV')
    expect(out.startswith('无法读取工作簿：文件不是 Excel 97-2003 工作簿'), out)


def test_select_output_is_exact():
    file = vocabulary('select.xls')
    code, out, err = run(file, 'select * from [sheet1$] where 所属课文 < 25')
    expect_eq((code, err), (0, ''), 'select exit')
    expect_eq(out, table(HEADER, WORDS[:4]), 'select output')

    code, out, _ = run(file, 'select 中文, 序号 from [sheet1$] where 易忘词库 = \'1\' and 词语分类 = \'单词\'')
    expect_eq(out, table(['中文', '序号'], [['老师', 2], [None, 58]]), 'select of two columns')

    code, out, _ = run(file, 'select * from [sheet1$] where 序号 = 999')
    expect_eq((code, out), (0, table(HEADER, [])), 'select of no row')

    code, out, _ = run(file, 'select count(*) from [sheet1$] where 所属课文 > 24;')
    expect_eq((code, out.splitlines()[1:]), (0, ['3']), 'count')


def test_update_saves_what_xlrd_reads():
    file = vocabulary('update.xls', WORDS + [[58, 31, 'のみもの', '飲み物', '名', '饮料', '单词', None]])
    before = read_sheet1(file)

    code, out, err = run(file, 'update [sheet1$] set 易忘词库 = 1 where 序号 = 58')
    expect_eq((code, out, err), (0, '2\n', ''), 'flag both rows of serial 58')
    after = read_sheet1(file)
    expect_eq(after[5][7], (xlrd.XL_CELL_TEXT, '1'), 'row of 58 already flagged')
    expect_eq(after[8][7], (xlrd.XL_CELL_TEXT, '1'), 'the second row of 58 now flagged')
    for r, row in enumerate(before):
        for c, cell in enumerate(row):
            if (r, c) != (8, 7):
                expect_eq(after[r][c], cell, 'cell %d,%d' % (r, c))

    code, out, _ = run(file, "update [sheet1$] set 易忘词库 = '' where 序号 = 2")
    expect_eq((code, out), (0, '1\n'), 'clear the flag of 2')
    expect_eq(read_sheet1(file)[2][7][1], '', 'flag of 2 cleared')
    code, out, _ = run(file, "select 序号 from [sheet1$] where 易忘词库 = '1'")
    expect_eq(out, table(['序号'], [[58], [100], [58]]), 'flags after the updates, in sheet order')

    code, out, _ = run(file, "update [sheet1$] set 易忘词库 = '' where 序号 = 999")
    expect_eq((code, out), (0, '0\n'), 'an update of no row')


def test_rejected_statements_leave_the_file_alone():
    file = vocabulary('reject.xls')
    with open(file, 'rb') as f:
        original = f.read()
    for statement in ['select * from [nosuch$]',
                      'select * from [sheet1$] where 所属课文 >=  and 所属课文 <= 2',
                      'update [sheet1$] set 没有的列 = 1 where 序号 = 1',
                      'delete from [sheet1$]',
                      'drop table [sheet1$]',
                      '']:
        code, out, err = run(file, statement)
        expect_eq((code, out), (1, ''), 'exit of %r' % statement)
        expect(err != '', 'a reason for %r' % statement)
    code, _, err = run(file, 'select * from [nosuch$]', lang='zh_CN.UTF-8')
    expect(err.startswith('语句被拒绝：'), err)
    with open(file, 'rb') as f:
        expect(f.read() == original, 'the workbook changed')


def test_from_csv_round_trip_and_no_overwrite():
    csv = path('words.csv')
    with open(csv, 'w', encoding='utf-8', newline='') as f:
        f.write(','.join(HEADER) + '\r\n')
        f.write('1,1,がくせい,学生,名,"学生,学者",单词,\r\n')
        f.write('2,1,せんせい,,名,老师,单词,1\r\n')
        f.write('3,2.5,"say ""hi""",-,名,007x,短语,\r\n')
    out_file = path('from-csv.xls')
    code, out, err = run('--from-csv', csv, out_file)
    expect_eq((code, err), (0, ''), 'from-csv exit')
    expect_eq(out, 'Made %s: sheet1 with 3 rows and 8 columns (the CSV read as UTF-8).\n' % out_file, 'from-csv message')
    book = xlrd.open_workbook(out_file)
    expect_eq(book.sheet_names(), ['sheet1'], 'sheets')
    N, T, E = xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT, xlrd.XL_CELL_EMPTY
    expect_eq(read_sheet1(out_file), [
        [(T, h) for h in HEADER],
        [(N, 1.0), (N, 1.0), (T, 'がくせい'), (T, '学生'), (T, '名'), (T, '学生,学者'), (T, '单词'), (E, '')],
        [(N, 2.0), (N, 1.0), (T, 'せんせい'), (E, ''), (T, '名'), (T, '老师'), (T, '单词'), (T, '1')],  # the flag column stays text
        [(N, 3.0), (T, '2.5'), (T, 'say "hi"'), (T, '-'), (T, '名'), (T, '007x'), (T, '短语'), (E, '')],
    ], 'cells of the new workbook')
    code, out, _ = run(out_file, 'select 假名 from [sheet1$] where 序号 = 3')
    expect_eq((code, out), (0, '假名\nsay "hi"\n'), 'the new workbook answers statements')

    with open(out_file, 'rb') as f:
        made = f.read()
    code, out, err = run('--from-csv', csv, out_file)
    expect_eq((code, out), (1, ''), 'refusal to overwrite')
    expect('already exists' in err, err)
    with open(out_file, 'rb') as f:
        expect(f.read() == made, 'the existing workbook changed')
    code, _, err = run('--from-csv', csv, out_file, lang='zh_CN.UTF-8')
    expect('已存在，不会被覆盖' in err, err)

    code, _, err = run('--from-csv', path('no-such.csv'), path('never.xls'))
    expect_eq(code, 2, 'a missing CSV')
    expect(not os.path.exists(path('never.xls')), 'nothing written for a missing CSV')


def test_help_and_locales():
    code, out, err = run('--help')
    expect_eq((code, err), (0, ''), 'help')
    expect(out.startswith('Usage:\n') and '--from-csv CSV WORKBOOK' in out, out)
    code, out, _ = run('--help', lang='zh_CN.UTF-8')
    expect(out.startswith('用法：\n'), out)
    # LC_ALL wins over LANG, LC_MESSAGES over LANG.
    expect(run('--help', lang='zh_CN.UTF-8', LC_ALL='en_US.UTF-8')[1].startswith('Usage:'), 'LC_ALL')
    expect(run('--help', lang='en_US.UTF-8', LC_MESSAGES='zh_TW.UTF-8')[1].startswith('用法：'), 'LC_MESSAGES')
    for args in ([], ['--check'], ['--bogus', 'x.xls'], ['a.xls', 'select 1', 'extra'], ['--help', 'x'],
                 ['--copy-marks', 'a.xls'], ['--from-csv', 'a.csv']):
        code, out, err = run(*args)
        expect_eq((code, out), (2, ''), 'wrong command line %r' % args)
        expect(err.startswith('Wrong command line.\nUsage:'), err)
    expect(run(lang='zh_CN.GB18030')[2].startswith('命令行有误。'), 'Chinese usage error')


# Words that may stand in a Chinese message: names of formats, columns, the program and its options.
ALLOWED_LATIN = {'sheet', 'CSV', 'UTF', 'GB', 'GBK', 'BOM', 'Unicode', 'Excel', 'xls', 'Velumin', 'velumin',
                 'query', 'check', 'copy', 'marks', 'from', 'csv', 'select', 'update', 'count'}


def expect_chinese(text, *paths):
    """No English in a message meant for a Chinese reader, once the paths it names are taken out."""
    for p in sorted(paths, key=len, reverse=True):
        text = text.replace(p, '')
    english = [w for w in re.findall(r'[A-Za-z]+', text) if w not in ALLOWED_LATIN]
    expect(not english, 'English %r in a Chinese message:\n%s' % (english, text))


def write_bytes(name, data):
    with open(path(name), 'wb') as f:
        f.write(data)
    return path(name)


LIST_TEXT = ('序号,所属课文,假名,日文,词性,中文,词语分类,易忘词库\r\n'
             '1,1,がくせい,学生,名,"学生，学者",单词,\r\n'
             '2,1,ヴァイオリン,,名,小提琴,单词,1\r\n'
             '3,2,よし,𠮷,名,吉（异体）,单词,\r\n'
             '4,2,はじめまして,,寒暄语,初次见面,短语,\r\n')


def test_from_csv_reads_utf8_and_gb18030_alike():
    N, T, E = xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT, xlrd.XL_CELL_EMPTY
    expected = [[(T, h) for h in HEADER],
                [(N, 1.0), (N, 1.0), (T, 'がくせい'), (T, '学生'), (T, '名'), (T, '学生，学者'), (T, '单词'), (E, '')],
                [(N, 2.0), (N, 1.0), (T, 'ヴァイオリン'), (E, ''), (T, '名'), (T, '小提琴'), (T, '单词'), (T, '1')],
                [(N, 3.0), (N, 2.0), (T, 'よし'), (T, '𠮷'), (T, '名'), (T, '吉（异体）'), (T, '单词'), (E, '')],
                [(N, 4.0), (N, 2.0), (T, 'はじめまして'), (E, ''), (T, '寒暄语'), (T, '初次见面'), (T, '短语'), (E, '')]]
    for codec, named in [('utf-8', 'UTF-8'), ('utf-8-sig', '带 BOM 的 UTF-8'), ('gb18030', 'GB18030')]:
        csv = write_bytes('list-%s.csv' % codec, LIST_TEXT.encode(codec))
        book = path('list-%s.xls' % codec)
        code, out, err = run('--from-csv', csv, book, lang='zh_CN.UTF-8')
        expect_eq((code, err), (0, ''), 'from-csv of ' + codec)
        expect_eq(out, '已生成 %s：sheet1 有 4 行数据、8 列（CSV 按 %s 编码读取）。\n' % (book, named), codec)
        expect_eq(read_sheet1(book), expected, 'cells of the list saved as ' + codec)


def test_from_csv_refuses_and_writes_nothing():
    header = ','.join(HEADER) + '\n'
    gbk_line = '2,1,せんせい,先生,名,老师,单词,\n'.encode('gb18030')
    cases = [
        ('mixed.csv', (header + '1,1,がくせい,学生,名,学生,单词,\n').encode('utf-8') + gbk_line, 2,
         '第 3 行：不是 UTF-8 编码，而第 1 行是 UTF-8 编码：文件混用了两种编码，读出来会是乱码；'
         '请重新另存为“CSV UTF-8（逗号分隔）”。'),
        ('undecodable.csv', header.encode('gb18030') + b'1,1,\xff\xfe,,,,,\n', 2,
         '第 2 行：既不是 UTF-8 也不是 GB18030/GBK 编码，无法读取；请另存为“CSV UTF-8（逗号分隔）”。'),
        ('unicode-text.csv', (header.replace(',', '\t')).encode('utf-16'), 2,
         '文件是 UTF-16 编码的文本（“Unicode 文本”），不是 CSV；请另存为“CSV（逗号分隔）”或“CSV UTF-8（逗号分隔）”。'),
        ('ambiguous.csv', b'a,b\n1,\xd1\xa7\n', 2,  # 学 in GBK, or the Cyrillic letter ѧ in UTF-8
         '第 2 行：这些字节按 UTF-8 和 GB18030/GBK 都能读，却无法判断是哪一种；请另存为“CSV UTF-8（逗号分隔）”。'),
        ('bom-then-gbk.csv', b'\xef\xbb\xbf' + header.encode('utf-8') + gbk_line, 2,
         '第 2 行：文件开头标明是 UTF-8 编码，但这一行不是 UTF-8；请重新另存为“CSV UTF-8（逗号分隔）”。'),
    ]
    for name, data, code_wanted, reason in cases:
        csv = write_bytes(name, data)
        book = path(name + '.xls')
        code, out, err = run('--from-csv', csv, book, lang='zh_CN.UTF-8')
        expect_eq((code, out, err), (code_wanted, '', '无法使用 %s：%s\n' % (csv, reason)), name)
        expect(not os.path.exists(book), 'a workbook written for ' + name)

    # Serials the drill cannot use: every one named by its CSV line, nothing written.
    rows = ['1,1,がくせい,学生,名,学生,单词,',
            '2,1,せんせい,先生,名,老师,单词,',
            '"3\n",2,"はじめ\nまして",,寒暄语,初次见面,短语,',  # a line break in a cell: the lines still count
            '2,2,ほん,本,名,书,单词,',
            '1.5,2,いぬ,犬,名,狗,单词,',
            ',,,,,,,',  # an empty line from a spreadsheet is no word
            '第6,3,ねこ,猫,名,猫,单词,',
            ',3,とり,鳥,名,鸟,单词,',
            '2,3,さかな,魚,名,鱼,单词,']
    csv = write_bytes('serials.csv', (header + '\n'.join(rows) + '\n').encode('gb18030'))
    book = path('serials.xls')
    code, out, err = run('--from-csv', csv, book, lang='zh_CN.UTF-8')
    expect_eq((code, out), (1, ''), 'serial mistakes refused')
    expect_eq(err, '- 第 4 行：序号 "3\n" 不是整数（只能写数字）。\n'
                   '- 第 8 行：序号 "1.5" 不是整数（只能写数字）。\n'
                   '- 第 10 行：序号 "第6" 不是整数（只能写数字）。\n'
                   '- 第 11 行：序号 是空的。\n'
                   '- 序号 2 出现在多行：第 3、7、12 行。\n'
                   '未生成工作簿：请先改正 %s（每个词都要有自己的整数序号）。\n' % csv, 'serial mistakes')
    expect(not os.path.exists(book), 'a workbook written despite the serials')
    code, _, err = run('--from-csv', csv, book)
    expect_eq(code, 1, 'English refusal')
    expect('- Line 3' not in err and '- line 12' not in err and '序号 2 is on more than one line: 3, 7, 12.' in err, err)


def test_check_names_word_mistakes():
    rows = [[1, 1, 'がくせい', '学生', '名', '学生', '单词', None],
            [2, '第1课', 'せんせい', '先生', '名', '老师', '单词', None],
            [3, 2, 'はじめまして', None, '寒暄语', '初次见面', '词组', None],
            [4, 2, None, None, '名', None, '单词', None],
            [5, 49, 'ほん', '本', '名', '书', '単語', None],
            [6, 2.5, 'いぬ', '犬', '名', '狗', None, None],
            [None] * 8,
            [8, None, 'ねこ', '猫', '名', '猫', '短语', None],
            [9, 48, 'とり', '鳥', '名', '鸟', '短语', '1'],
            [None, 48, 'うま', '馬', '名', '马', '单词', None],
            ['十一', 48, 'うし', '牛', '名', '牛', '单词', None],
            [12.5, 48, 'ぶた', '豚', '名', '猪', '单词', None]]
    file = vocabulary('mistakes.xls', rows)
    code, out, _ = run('--check', file, lang='zh_CN.UTF-8')
    expect_eq(code, 1, 'check exit')
    expect_eq(out, '- 第 8 行 是空行：背默时会出现一个什么都没有的词。\n'
                   '- 第 11 行：序号 是空的：背默时永远读不到该词。\n'
                   '- 第 12 行：序号 写的是 "十一"，不是数字，读作空：背默时永远读不到该词。\n'
                   '- 第 13 行（序号 12.5）：序号 不是整数：背默时会读成另一个序号，显示别的词或空白。\n'
                   '- 第 3 行（序号 2）：所属课文 写的是 "第1课"，不是数字，读作空：该词不属于任何一课，也不属于任何一册。\n'
                   '- 第 6 行（序号 5）：所属课文 是 49，不是 1 到 48 的整数课号：按课文选词时可能选不到该词。\n'
                   '- 第 7 行（序号 6）：所属课文 是 2.5，不是 1 到 48 的整数课号：按课文选词时可能选不到该词。\n'
                   '- 第 9 行（序号 8）：所属课文 是空的：该词不属于任何一课，也不属于任何一册。\n'
                   '- 第 4 行（序号 3）：词语分类 是 "词组"，不是“单词”或“短语”：只选单词或只选短语时不会出现该词。\n'
                   '- 第 6 行（序号 5）：词语分类 是 "単語"，不是“单词”或“短语”：只选单词或只选短语时不会出现该词。\n'
                   '- 第 7 行（序号 6）：词语分类 是空的，不是“单词”或“短语”：只选单词或只选短语时不会出现该词。\n'
                   '- 第 5 行（序号 4）：假名、日文、中文 都是空的：背默时没有可以显示的提示。\n'
                   '该工作簿有 12 处问题。\n', 'the mistakes named')
    code, out, _ = run('--check', file)
    for needle in ['- Row 3 (序号 2): 所属课文 holds "第1课", not a number, read as empty',
                   '- Row 4 (序号 3): 词语分类 is "词组", neither 单词 nor 短语',
                   '- Row 5 (序号 4): 假名, 日文, 中文 are all empty',
                   '- Row 8 is empty: the drill would show a word without anything in it.\n',
                   '- Row 11: 序号 is empty: the drill never shows the word.\n',
                   '- Row 13 (序号 12.5): 序号 is not a whole number: the drill fetches another word',
                   '- Row 6 (序号 5): 所属课文 is 49, not a whole lesson number from 1 to 48',
                   '- Row 9 (序号 8): 所属课文 is empty: the word is in no lesson',
                   '- Row 7 (序号 6): 词语分类 is empty, neither 单词 nor 短语']:
        expect(needle in out, '%r not in\n%s' % (needle, out))
    # The checker warns; the program still takes the workbook as it is.
    code, out, _ = run(file, 'select count(*) from [sheet1$]')
    expect_eq((code, out), (0, 'count(*)\n12\n'), 'the workbook still counts')


def test_copy_marks():
    old = vocabulary('marks-old.xls', [
        [1, 1, 'がくせい', '学生', '名', '学生', '单词', '1'],      # kept
        [2, 1, 'せんせい', '先生', '名', '老师', '单词', '1'],      # renumbered to 10
        [3, 2, 'はじめまして', None, '寒暄语', '初次见面', '短语', '1'],  # kept, already marked in the new list
        [4, 2, 'たべます', '食べます', '动1', '吃', '单词', None],   # not marked: nothing to carry
        [5, 3, 'のみます', '飲みます', '动1', '喝', '单词', '1'],    # dropped
        [6, 3, 'いく', '行く', '动1', '去', '单词', '1'],            # twice in the new list: not guessed
        [7, 3, 'くる', '来る', '动3', '来', '单词', '1'],            # serial 7 is another word now; itself at 13
    ])
    new_rows = [
        [1, 1, 'がくせい', '学生', '名', '学生', '单词', None],
        [2, 1, 'ほん', '本', '名', '书', '单词', None],
        [3, 2, 'はじめまして', None, '寒暄语', '初次见面', '短语', '1'],
        [7, 3, 'する', None, '动3', '做', '单词', None],
        [10, 2, 'せんせい', '先生', '名', '老师', '单词', None],
        [11, 3, 'いく', '行く', '动1', '去', '单词', None],
        [12, 3, 'いく', '行く', '动1', '去（重复）', '单词', None],
        [13, 3, 'くる', '来る', '动3', '来', '单词', None],
    ]
    new = vocabulary('marks-new.xls', new_rows)
    before = read_sheet1(new)
    code, out, err = run('--copy-marks', old, new, lang='zh_CN.UTF-8')
    expect_eq((code, err), (1, ''), 'copy-marks exit')
    expect_eq(out, '已转移：序号 1 がくせい 学生\n'
                   '已转移：序号 2 → 10 せんせい 先生\n'
                   '已转移：序号 3 はじめまして（新词表中已标记）\n'
                   '未转移：序号 5 のみます 飲みます 在新词表中找不到。\n'
                   '未转移：序号 6 いく 行く 在新词表中出现多次（序号 11、12），请在程序中自行标记。\n'
                   '已转移：序号 7 → 13 くる 来る\n'
                   '共转移 4 个易忘词到 %s；2 个未能转移（见上）。\n' % new, 'what copy-marks printed')
    after = read_sheet1(new)
    marked = [row[0][1] for row in after[1:] if row[7] == (xlrd.XL_CELL_TEXT, '1')]
    expect_eq(marked, [1, 3, 10, 13], 'marks read back')
    for r, row in enumerate(before):
        for c, cell in enumerate(row):
            if c != 7:
                expect_eq(after[r][c], cell, 'cell %d,%d' % (r, c))

    # Again: nothing new to save, the same words named.
    code, out, _ = run('--copy-marks', old, new)
    expect_eq(code, 1, 'second run')
    expect(out.startswith('Carried: 序号 1 がくせい 学生 (already marked)\n'), out)
    expect_eq(read_sheet1(new), after, 'a second run changes nothing')

    # Every mark found: exit 0.
    code, out, _ = run('--copy-marks', vocabulary('marks-one.xls', [WORDS[0][:7] + ['1']]), new)
    expect_eq((code, out.splitlines()[-1]), (0, 'Carried 1 marks into %s.' % new), 'all carried')

    # A workbook that cannot be read: the new list untouched.
    with open(new, 'rb') as f:
        image = f.read()
    for args in ([path('no-such.xls'), new], [old, path('csv.xls')], [path('list.xls'), path('no-such.xls')]):
        code, out, err = run('--copy-marks', *args, lang='zh_CN.UTF-8')
        expect_eq((code, out), (2, ''), 'copy-marks of %r' % args)
        expect(err.startswith('无法读取 '), err)
        expect_chinese(err, *args)
    with open(new, 'rb') as f:
        expect(f.read() == image, 'the new list changed')


def test_chinese_messages_have_no_english():
    files = unreadable_files() + [WORK]
    for file in files:
        for args in (['--check', file], [file], [file, 'select * from [sheet1$]']):
            code, out, err = run(*args, lang='zh_CN.UTF-8')
            expect(code == 2 and (out + err) != '', 'a failure for %r' % args)
            expect_chinese(out + err, file)
    code, out, _ = run('--check', path('no-such-file.xls'), lang='zh_CN.UTF-8')
    expect_eq(out, '无法读取工作簿：文件不存在：%s\n' % path('no-such-file.xls'), 'a missing workbook')
    # A system error, in Chinese: the folder of the new workbook does not exist.
    target = os.path.join(WORK, 'no-such-folder', 'new.xls')
    code, out, err = run('--from-csv', write_bytes('ok.csv', LIST_TEXT.encode('utf-8')), target, lang='zh_CN.UTF-8')
    expect_eq((code, err), (1, '无法写入 %s：文件或文件夹不存在。\n' % target), 'a folder that is not there')
    for csv, reason in ((path('no-such.csv'), '文件不存在。'), (WORK, '这是一个文件夹，不是文件。')):
        code, out, err = run('--from-csv', csv, path('never.xls'), lang='zh_CN.UTF-8')
        expect_eq((code, err), (2, '无法使用 %s：%s\n' % (csv, reason)), 'from-csv of ' + csv)


TESTS = [test_listing, test_check_good_and_bad, test_unreadable_workbooks, test_select_output_is_exact,
         test_update_saves_what_xlrd_reads, test_rejected_statements_leave_the_file_alone,
         test_from_csv_round_trip_and_no_overwrite, test_help_and_locales,
         test_from_csv_reads_utf8_and_gb18030_alike, test_from_csv_refuses_and_writes_nothing,
         test_check_names_word_mistakes, test_copy_marks, test_chinese_messages_have_no_english]

failed = 0
for test in TESTS:
    try:
        test()
        print('ok   ', test.__name__)
    except Exception:
        failed += 1
        print('FAIL ', test.__name__)
        traceback.print_exc()
if failed == 0:
    shutil.rmtree(WORK)
else:
    print('files kept in', WORK)
sys.exit(1 if failed else 0)
