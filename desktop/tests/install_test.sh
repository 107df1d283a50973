#!/bin/bash
# `cmake --install` into a fresh prefix: exactly the expected files, in their standard places; the
# desktop entry and the AppStream metainfo pass their validators and name what is installed; every
# PNG icon has the size of its folder; the man page renders without warnings and covers every option
# that `velumin-query --help` lists.
#
# Usage: install_test.sh CMAKE BUILD_DIR PROJECT_VERSION APP_ID
set -u
cmake=$1
build=$2
version=$3
id=$4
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
  share/man/man1/velumin-query.1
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
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | sed 's/.*"\(.*\)"/\1/')
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the project is $version"

for s in "${sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png
  [ -f "$png" ] || continue
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $got"
done

man=$prefix/share/man/man1/velumin-query.1
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" >"$work/man.txt" 2>"$work/man.err" || fail "man failed"
[ -s "$work/man.err" ] && fail "man page warnings: $(cat "$work/man.err")"
for option in $("$prefix/bin/velumin-query" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option" "$work/man.txt" || fail "the man page does not mention $option"
done

[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit $((failures > 0))
