#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Linux and the Windows velumin-query side by side (the Windows one under Wine): the same
commands on the same workbooks give the same exit status and output (line endings aside) and leave
byte-identical files, under LANG=C.UTF-8 and zh_CN.UTF-8, with Chinese statements and a Chinese
file name on the command line and texts outside GBK in the workbook.
Usage: linux_windows_test.py LINUX_QUERY WINDOWS_QUERY SAMPLE_CSV"""
import os
import shutil
import subprocess
import sys
import tempfile

LINUX, WINDOWS, SAMPLE_CSV = sys.argv[1:4]
BOOK = '新标准日本语初级词汇表.xls'
# Words whose texts GBK cannot hold: 𠀋 (U+2000B, four bytes in GB18030) and ㋿ (U+32FF).
EXTRA_CSV = ('序号,所属课文,假名,日文,词性,中文,词语分类,易忘词库\n'
             '1,1,れいわ,㋿,名,令和（㋿）,单词,\n'
             '2,1,𠀋,𠀋,名,𠀋字,单词,1\n'
             '3,2,さくら,桜,名,樱花,单词,\n'
             '4,3,はじめまして,,寒暄语,初次见面,短语,\n')
# Each command with whether it succeeds, so that two tools failing alike cannot pass.
COMMANDS = [
    [BOOK],
    ['--check', BOOK],
    [BOOK, 'select count(*) from [sheet1$] where 所属课文 >= 1 and 所属课文 <= 2'],
    [BOOK, "select 序号, 中文 from [sheet1$] where 中文 like '%𠀋%' or 日文 = '㋿'"],
    [BOOK, 'update [sheet1$] set 易忘词库 = 1 where 序号 = 3'],
    [BOOK, "update [sheet1$] set 中文 = '㋿ 𠀋 年' where 序号 = 1"],
    [BOOK, 'select * from [sheet1$] where 序号 <= 3'],
    [BOOK, 'update [sheet1$] set 易忘词库 = null where 序号 = 3'],
    [BOOK, 'select 没有这列 from [sheet1$]'],
    ['不存在的工作簿.xls', 'select * from [sheet1$]'],
]

work = tempfile.mkdtemp(prefix='velumin-linux-windows-')
failures = []
compared = 0


def locale_of(lang):
    """What the Linux C library makes of LANG=lang under our LOCPATH: its LC_IDENTIFICATION title and
    charmap, or the complaint of a locale it could not load (it then runs as C, silently)."""
    env = dict(os.environ, LANG=lang, LOCPATH=LOCPATH)
    env.pop('LC_ALL', None)
    p = subprocess.run(['locale', '-k', 'title', 'charmap'], capture_output=True, text=True, env=env)
    return p.stdout.strip() if not p.stderr else 'not loaded: ' + p.stderr.strip()


def wine_says(lang):
    """Wine's cmd under LANG=lang, telling its code page: in English under C.UTF-8; under zh_CN.UTF-8
    in Chinese and in the Chinese code page 936 ("当前代码页", GBK), as Wine runs the program."""
    env = dict(os.environ, LANG=lang, LOCPATH=LOCPATH)
    env.pop('LC_ALL', None)
    p = subprocess.run(['wine', 'cmd', '/c', 'chcp'], capture_output=True, env=env, timeout=120)
    return p.stdout.decode('gbk', 'replace').strip()


def check_locale(lang):
    """Fails the test at once when a half would not run under its locale."""
    linux = locale_of(lang)
    chinese = lang.startswith('zh_CN')
    if ('title="Chinese locale' in linux) != chinese or 'charmap="UTF-8"' not in linux:
        sys.exit(f'LANG={lang} under LOCPATH={LOCPATH} gives Linux: {linux}')
    wine = wine_says(lang)
    if not wine.startswith('当前代码页' if chinese else 'Active code page'):
        sys.exit(f'LANG={lang} under LOCPATH={LOCPATH}: Wine says {wine!r}')
    print(f'LANG={lang}: {linux.splitlines()[0]}; Wine says {wine!r}')


def run(tool, folder, args, lang):
    env = dict(os.environ, LANG=lang, LOCPATH=LOCPATH, ODBCSYSINI=os.path.join(work, 'odbc'), HOME=work)
    for name in ('LC_ALL', 'LC_MESSAGES', 'LANGUAGE', 'ODBCINSTINI'):
        env.pop(name, None)
    command = ['wine', tool, *args] if tool == WINDOWS else [tool, *args]
    p = subprocess.run(command, cwd=folder, capture_output=True, env=env, timeout=120)
    return p.returncode, p.stdout.replace(b'\r\n', b'\n'), p.stderr.replace(b'\r\n', b'\n')


def same(what, linux, windows):
    global compared
    compared += 1
    if linux != windows:
        failures.append(f'{what}:\n  Linux:   {linux!r}\n  Windows: {windows!r}')


def files(folder):
    return {name: open(os.path.join(folder, name), 'rb').read() for name in sorted(os.listdir(folder))}


# zh_CN.UTF-8 and C.UTF-8 compiled by the build (LOCPATH), so the test does not depend on the machine's.
LOCPATH = os.environ.get('LOCPATH', '')
for name in ('C.UTF-8', 'zh_CN.UTF-8'):
    if not os.path.isfile(os.path.join(LOCPATH, name, 'LC_CTYPE')):
        sys.exit(f'no {name} locale in LOCPATH={LOCPATH!r}: the build compiles it')
os.makedirs(os.path.join(work, 'odbc'))
for lang in ('C.UTF-8', 'zh_CN.UTF-8'):
    check_locale(lang)
    for label, csv_text in (('sample', open(SAMPLE_CSV, encoding='utf-8').read()), ('outside GBK', EXTRA_CSV)):
        case = os.path.join(work, lang + '-' + label.replace(' ', '-'))
        folders = {tool: os.path.join(case, name) for tool, name in ((LINUX, 'linux'), (WINDOWS, 'windows'))}
        for folder in folders.values():
            os.makedirs(folder)
            with open(os.path.join(folder, '词表.csv'), 'w', encoding='utf-8') as f:
                f.write(csv_text)
        before = None
        for args in [['--from-csv', '词表.csv', BOOK]] + COMMANDS:
            what = f'{lang}, {label}: velumin-query {" ".join(args)}'
            results = {tool: run(tool, folder, args, lang) for tool, folder in folders.items()}
            same(what, results[LINUX], results[WINDOWS])
            after = files(folders[LINUX])
            same(what + ' (files after it)', after, files(folders[WINDOWS]))
            # The failures are the last two commands; an update changes the workbook.
            expect_ok = args[0] != '不存在的工作簿.xls' and '没有这列' not in args[-1]
            if (results[LINUX][0] == 0) != expect_ok:
                failures.append(f'{what}: exit status {results[LINUX][0]}')
            if args[-1].startswith('update') and before is not None and before.get(BOOK) == after.get(BOOK):
                failures.append(f'{what}: the workbook did not change')
            before = after

shutil.rmtree(work)
for f in failures:
    print(f)
print(f'{compared - len(failures)} of {compared} comparisons equal')
sys.exit(1 if failures else 0)
