#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# cpack -G DEB: one velumin_VERSION_ARCH.deb of the project's version, everything under /usr with
# the copyright file and the changelog, and the dependencies that dpkg-shlibdeps works out from the
# binaries (Qt, SQLite, unixODBC, the C++ runtime) and Qt's translations. (lintian runs in the test command's packager
# suite, on the package the README's steps make.)
#
# Usage: deb_test.sh CPACK BUILD_DIR PROJECT_VERSION
set -u
cpack=$1
build=$2
version=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/velumin-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$work"/velumin_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single velumin_${version}_*.deb: $(ls "$work")"; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"

depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
# Qt's own translations make the message boxes' buttons Chinese under a Chinese locale.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libodbc2 qt6-translations-l10n; do
  grep -qx "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
outside=$(grep -v '^\./usr/' "$work/files" | grep -v '^\./$')
[ -z "$outside" ] || fail "files outside /usr: $outside"
for f in ./usr/bin/velumin ./usr/bin/velumin-query ./usr/bin/velumin-launch \
         ./usr/share/velumin/新标准日本语初级词汇表.xls ./usr/share/applications/io.github.velumin.Velumin.desktop \
         ./usr/share/doc/velumin/copyright ./usr/share/doc/velumin/changelog.gz ./usr/share/man/man1/velumin.1.gz \
         ./usr/share/man/zh_CN/man1/velumin.1.gz ./usr/share/doc/velumin/README.md ./usr/share/doc/velumin/使用指南.md; do
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done

[ "$failures" -eq 0 ] && echo "deb: all checks passed"
exit $((failures > 0))
