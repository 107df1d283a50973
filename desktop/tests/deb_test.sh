#!/bin/bash
# cpack -G DEB: one velumin_VERSION_ARCH.deb, everything under /usr, and the dependencies that
# dpkg-shlibdeps works out from the binaries (Qt, SQLite, unixODBC, the C++ runtime).
#
# Usage: deb_test.sh CPACK BUILD_DIR
set -u
cpack=$1
build=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/velumin-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$work"/velumin_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single velumin_*.deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"

depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libodbc2; do
  grep -qx "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
outside=$(grep -v '^\./usr/' "$work/files" | grep -v '^\./$')
[ -z "$outside" ] || fail "files outside /usr: $outside"
for f in ./usr/bin/velumin ./usr/bin/velumin-query ./usr/bin/velumin-launch \
         ./usr/share/velumin/新标准日本语初级词汇表.xls ./usr/share/applications/io.github.velumin.Velumin.desktop; do
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done

[ "$failures" -eq 0 ] && echo "deb: all checks passed"
exit $((failures > 0))
