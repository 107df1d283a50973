#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# `cmake --install` into a fresh prefix: exactly the expected files, in their standard places; the
# desktop entry and the AppStream metainfo pass their validators and name what is installed; every
# PNG icon has the size of its folder; the man pages (velumin(1) in Chinese too) are compressed as
# Debian wants them (gzip -9n), render without warnings and carry the version, and velumin-query's
# covers every option that its --help lists; the guide and the README are in the documents; the version and the release date reach --version, the metainfo and the Debian
# changelog made from NEWS.md.
#
# Usage: install_test.sh CMAKE BUILD_DIR PROJECT_VERSION RELEASE_DATE APP_ID
set -u
cmake=$1
build=$2
version=$3
date=$4
id=$5
sizes=(16 22 24 32 48 64 128 256)

work=$(mktemp -d "${TMPDIR:-/tmp}/velumin-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$work/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

expected=(
  bin/velumin bin/velumin-launch bin/velumin-query
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/velumin.1.gz share/man/man1/velumin-launch.1.gz share/man/man1/velumin-query.1.gz
  share/man/zh_CN/man1/velumin.1.gz
  share/doc/velumin/copyright share/doc/velumin/changelog.gz share/doc/velumin/README.md share/doc/velumin/使用指南.md
  share/velumin/新标准日本语初级词汇表.xls
)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) \
  >"$work/tree.diff" || fail "installed files differ from the expected (< expected, > installed):
$(cat "$work/tree.diff")"
for p in velumin velumin-launch velumin-query; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not executable"
done

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "the desktop entry runs '$exec_line', which is not installed in bin"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "the desktop entry's icon is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
newest=$(grep -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | head -n1)
[ "$newest" = "<release version=\"$version\" date=\"$date\"" ] ||
  fail "the newest release in the metainfo is '$newest', the project is $version of $date"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo names no project licence"

for s in "${sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png
  [ -f "$png" ] || continue
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $got"
done

# gzip -9n: no file name and no time in the header (flags 0, time 0), maximum compression.
gzip_header() { od -An -tx1 -N9 "$1" | tr -d ' \n'; }
pages=("$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/zh_CN/man1/*.1.gz)
for man in "${pages[@]}" "$prefix/share/doc/velumin/changelog.gz"; do
  [ -f "$man" ] || continue
  [ "$(gzip_header "$man")" = 1f8b08000000000002 ] || fail "$man is not compressed with gzip -9n: $(gzip_header "$man")"
done
for man in "${pages[@]}"; do
  [ -f "$man" ] || continue
  page=$(basename "$man" .1.gz)
  [[ $man == */zh_CN/* ]] && page=$page.zh_CN
  # a Chinese page too: no line that cannot be broken or adjusted
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" >"$work/$page.txt" 2>"$work/$page.err" || fail "man $page failed"
  [ -s "$work/$page.err" ] && fail "man page $page warnings: $(cat "$work/$page.err")"
  # the header is the .TH line (the licence comment comes before it)
  zcat "$man" | grep -m1 '^\.TH ' | grep -qF "\"Velumin $version\"" ||
    fail "the header of $page does not name Velumin $version"
done
# The Chinese velumin(1) has every key and file of the English one, and names the installed guide.
for section in '^\.TP$' '^\.B \./' '^\.B Esc$'; do
  en=$(zcat "$prefix/share/man/man1/velumin.1.gz" | grep -c "$section")
  zh=$(zcat "$prefix/share/man/zh_CN/man1/velumin.1.gz" | grep -c "$section")
  [ "$en" = "$zh" ] || fail "velumin(1) has $en lines '$section', the Chinese page $zh"
done
guide=$(grep -o '/[^ ]*/share/doc/velumin/使用指南\.md' "$work/velumin.zh_CN.txt")
[ -n "$guide" ] && [ -f "$prefix/share/doc/velumin/使用指南.md" ] || fail "the Chinese page names no installed guide: '$guide'"
for option in $("$prefix/bin/velumin-query" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option" "$work/velumin-query.txt" || fail "the man page does not mention $option"
done
got=$("$prefix/bin/velumin-query" --version)
[ "$got" = "velumin-query $version" ] || fail "velumin-query --version printed '$got'"

zcat "$prefix/share/doc/velumin/changelog.gz" >"$work/changelog"
got=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
[ "$got" = "$version" ] || fail "the Debian changelog's newest version is '$got'"
got=$(LC_ALL=C date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F 2>&1)
[ "$got" = "$date" ] || fail "the Debian changelog's newest date is '$got'"
# The entries' lines, counted in characters.
long=$(LC_ALL=C.UTF-8 bash -c 'while IFS= read -r l; do [[ $l == "  "* && ${#l} -gt 80 ]] && echo "$l"; done' \
       <"$work/changelog")
[ -z "$long" ] || fail "changelog lines longer than 80 characters: $long"

[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit $((failures > 0))
