#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The desktop launcher in a throw-away prefix with a stand-in program that records where it ran: the
# first start makes the user's folder and copies the sample workbook there, a later start never
# replaces the user's workbook (nor writes through a dangling link), a start through a symbolic link
# still finds the program and the sample, and a missing sample still starts the program (which then
# tells the user that the workbook is missing).
#
# Usage: launcher_test.sh LAUNCHER BIN_TO_DATA
set -u
launcher=$1
bin_to_data=$2
name='新标准日本语初级词汇表.xls'

work=$(mktemp -d "${TMPDIR:-/tmp}/velumin-launcher.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

bin=$work/prefix/bin
mkdir -p "$bin" "$bin/$bin_to_data"
data=$(cd "$bin/$bin_to_data" && pwd)
cp "$launcher" "$bin/velumin-launch"
cat >"$bin/velumin" <<STUB
#!/bin/sh
pwd >"$work/ran"
STUB
chmod +x "$bin/velumin" "$bin/velumin-launch"
echo 'the sample' >"$data/$name"

export HOME="$work/the user"  # a space, as a home folder may have
mkdir "$HOME"
folder=$HOME/Velumin

# Runs the launcher from / as a menu would; $1 is the path it is started by.
start() {
  rm -f "$work/ran"
  (cd / && "$1") >"$work/out" 2>&1
}

start "$bin/velumin-launch" || fail "first start failed: $(cat "$work/out")"
[ "$(cat "$work/ran" 2>/dev/null)" = "$folder" ] || fail "the program ran in '$(cat "$work/ran" 2>/dev/null)'"
[ "$(cat "$folder/$name" 2>/dev/null)" = 'the sample' ] || fail "the sample was not copied into $folder"

echo 'my own words' >"$folder/$name"
start "$bin/velumin-launch" || fail "second start failed: $(cat "$work/out")"
[ "$(cat "$folder/$name")" = 'my own words' ] || fail "the user's workbook was replaced"
[ -f "$work/ran" ] || fail "the program did not run with the user's workbook"

mkdir "$work/elsewhere"
ln -s "$bin/velumin-launch" "$work/elsewhere/velumin-launch"
rm "$folder/$name"
start "$work/elsewhere/velumin-launch" || fail "start through a link failed: $(cat "$work/out")"
[ "$(cat "$folder/$name" 2>/dev/null)" = 'the sample' ] || fail "through a link: the sample was not copied"
[ "$(cat "$work/ran" 2>/dev/null)" = "$folder" ] || fail "through a link: the program did not run in $folder"

rm "$folder/$name"
ln -s "$work/nowhere.xls" "$folder/$name"
start "$bin/velumin-launch"
[ ! -e "$work/nowhere.xls" ] || fail "the sample was written through a dangling link"
[ -f "$work/ran" ] || fail "with a dangling link the program did not run"

rm "$folder/$name" "$data/$name"
start "$bin/velumin-launch"
[ "$(cat "$work/ran" 2>/dev/null)" = "$folder" ] || fail "without the sample the program did not run in $folder"

[ "$failures" -eq 0 ] && echo "launcher: all checks passed"
exit $((failures > 0))
