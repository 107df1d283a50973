#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Cross-builds Velumin (the native window), velumin-query and the engine as Windows programs with
# Debian's MinGW-w64 into build-windows/ and runs their tests under Wine, the window on a virtual
# display with openbox; the tests also make the installer and the portable .zip (cpack) and install
# and uninstall it. Installs what it needs first: the Debian packages, then (once, cached) SQLite
# built from Debian's own source package and GoogleTest from the sources Debian ships, for MinGW.
#
# The cache folder (VELUMIN_WINDOWS_CACHE, default ~/.cache/velumin/windows) keeps those two builds
# and the Wine prefix, so a second run only builds and tests Velumin.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/deps.sh
velumin_install_deps "${VELUMIN_WINDOWS_PACKAGES[@]}" || { echo "installing the packages failed"; exit 1; }

build=${VELUMIN_WINDOWS_BUILD_DIR:-build-windows}
jobs=${VELUMIN_JOBS:-2}
cache=${VELUMIN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velumin/windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
mkdir -p "$cache"

say() { echo "=== windows: $*"; }
fail() { echo "=== windows: $*" >&2; exit 1; }

# --- SQLite ---------------------------------------------------------------------------------------
# Debian packages no SQLite for MinGW, so we build the amalgamation of the very version the Linux
# build links. apt-get fetches the source package through a private sources list and lists folder
# (deb-src twins of the system's own entries): the system's apt configuration stays untouched.
sqlite_version=$(dpkg-query -W -f='${source:Version}' libsqlite3-0) || fail "libsqlite3-0 is not installed"
compiler_version=$($triple-gcc-posix -dumpfullversion)
# The same compile-time options as the Linux build's libsqlite3 (the preupdate hook the engine needs,
# the statement grammar, LIKE, the functions), read from the library itself, so that both programs
# answer every statement alike. Only the threading and platform ones are left to SQLite.
sqlite_options=$(/usr/bin/python3 -c 'import sqlite3
for (o,) in sqlite3.connect(":memory:").execute("pragma compile_options"): print(o)') ||
  fail "cannot read the compile options of the system's SQLite"
sqlite_flags=(-O2 -DSQLITE_THREADSAFE=1)
while read -r option; do
  case $option in
    COMPILER=* | THREADSAFE=* | MUTEX_* | SYSTEM_MALLOC | HAVE_* | ATOMIC_INTRINSICS*) ;;
    *=*) sqlite_flags+=("-DSQLITE_$option") ;;
    ENABLE_* | OMIT_* | LIKE_DOESNT_MATCH_BLOBS | SECURE_DELETE | SOUNDEX | USE_URI) sqlite_flags+=("-DSQLITE_$option") ;;
  esac
done <<<"$sqlite_options"
[[ " ${sqlite_flags[*]} " == *" -DSQLITE_ENABLE_PREUPDATE_HOOK "* ]] || sqlite_flags+=(-DSQLITE_ENABLE_PREUPDATE_HOOK)
sqlite_key="$sqlite_version gcc-$compiler_version ${sqlite_flags[*]}"
sqlite_dir=$cache/sqlite
if [ "$(cat "$sqlite_dir/key" 2>/dev/null)" != "$sqlite_key" ]; then
  say "SQLite $sqlite_version for MinGW (once)"
  apt_dir=$cache/apt
  rm -rf "$apt_dir" "$sqlite_dir"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$apt_dir/src"
  # deb-src twins of the system's entries: one-line files and deb822 files alike.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
  done >"$apt_dir/sources.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
            -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
  # A third-party entry without sources must not stop us: apt-get source tells whether Debian's came.
  apt-get "${apt_opts[@]}" -q update >"$apt_dir/update.log" 2>&1 || say "apt-get update reported errors (see $apt_dir/update.log)"
  (cd "$apt_dir/src" && { apt-get "${apt_opts[@]}" -q source "sqlite3=$sqlite_version" ||
                          apt-get "${apt_opts[@]}" -q source sqlite3; }) >"$apt_dir/source.log" 2>&1 ||
    { cat "$apt_dir/source.log"; fail "apt-get source sqlite3 failed"; }
  src=$(find "$apt_dir/src" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n1)
  [ -n "$src" ] || fail "no sqlite3 source folder after apt-get source"
  # The amalgamation (one sqlite3.c), made by the source tree's own configure and tclsh.
  mkdir -p "$apt_dir/amalgamation"
  # The options go to configure too: some of them change the generated parser.
  (cd "$apt_dir/amalgamation" && CFLAGS="${sqlite_flags[*]}" "$src/configure" >configure.log 2>&1 &&
     make sqlite3.c >make.log 2>&1) ||
    fail "making the SQLite amalgamation failed (see $apt_dir/amalgamation)"
  mkdir -p "$sqlite_dir/include" "$sqlite_dir/lib"
  cp "$apt_dir/amalgamation/sqlite3.c" "$sqlite_dir/"
  cp "$apt_dir/amalgamation/sqlite3.h" "$sqlite_dir/include/"
  $triple-gcc-posix "${sqlite_flags[@]}" -c "$sqlite_dir/sqlite3.c" -o "$sqlite_dir/sqlite3.o" ||
    fail "compiling SQLite for MinGW failed"
  $triple-ar rcs "$sqlite_dir/lib/libsqlite3.a" "$sqlite_dir/sqlite3.o"
  rm -f "$sqlite_dir/sqlite3.o" "$sqlite_dir/sqlite3.c"
  rm -rf "$apt_dir"  # the lists and sources are needed only for this build
  echo "$sqlite_key" >"$sqlite_dir/key"
fi

# --- GoogleTest -----------------------------------------------------------------------------------
gtest_version=$(dpkg-query -W -f='${Version}' googletest) || fail "googletest is not installed"
gtest_key="$gtest_version gcc-$compiler_version"
gtest_dir=$cache/googletest
if [ "$(cat "$gtest_dir/key" 2>/dev/null)" != "$gtest_key" ]; then
  say "GoogleTest $gtest_version for MinGW (once)"
  rm -rf "$gtest_dir" "$cache/googletest-build"
  cmake -S /usr/src/googletest -B "$cache/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_dir" -DBUILD_GMOCK=ON \
        -Dgtest_disable_pthreads=OFF >"$cache/googletest.log" 2>&1 &&
    cmake --build "$cache/googletest-build" -j "$jobs" >>"$cache/googletest.log" 2>&1 &&
    cmake --install "$cache/googletest-build" >>"$cache/googletest.log" 2>&1 ||
    { tail -n 30 "$cache/googletest.log"; fail "building GoogleTest for MinGW failed"; }
  rm -rf "$cache/googletest-build"
  echo "$gtest_key" >"$gtest_dir/key"
fi

# --- X display ------------------------------------------------------------------------------------
# The window test runs the program on a virtual display with a window manager. Every Wine process of
# the run shares it: the display is there before the Wine server and the Wine desktop start.
x_work=$(mktemp -d /tmp/velumin-wine-x.XXXXXX)
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$x_work/display" </dev/null >"$x_work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$x_work/display" ] && break; sleep 0.1; done
[ -s "$x_work/display" ] || { cat "$x_work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n1 "$x_work/display")
unset WAYLAND_DISPLAY
openbox </dev/null >"$x_work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# --- Wine -----------------------------------------------------------------------------------------
export WINEPREFIX=$cache/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_all() {
  wineserver -k 2>/dev/null || true
  kill "$openbox_pid" "$xvfb_pid" 2>/dev/null
  wait "$openbox_pid" "$xvfb_pid" 2>/dev/null
  rm -rf "$x_work"
}
trap stop_all EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "a Wine prefix (once)"
  wineboot --init </dev/null >/dev/null 2>&1
  wineserver -w
fi
# One server for the whole run, and Wine's services started once outside any pipe: otherwise every
# short test process pays for both, and services started inside a pipe keep it open.
wineserver -p 600 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

# --- Velumin --------------------------------------------------------------------------------------
# A Linux velumin-query to hold the Windows one against: the caller's (test.sh passes its own), or
# one built here.
linux_query=${VELUMIN_LINUX_QUERY:-}
if [ -z "$linux_query" ]; then
  say "a Linux velumin-query to compare with ($build/linux)"
  velumin_install_deps || fail "installing the packages failed"
  cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUMIN_GUI=OFF -DBUILD_TESTING=OFF >/dev/null &&
    cmake --build "$build/linux" -j "$jobs" --target velumin-query >/dev/null || fail "building the Linux velumin-query failed"
  linux_query=$(cd "$build/linux" && pwd)/workbook/query/velumin-query
fi

say "configure and build ($build)"
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELUMIN_GUI=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
      -DSQLite3_INCLUDE_DIR="$sqlite_dir/include" -DSQLite3_LIBRARY="$sqlite_dir/lib/libsqlite3.a" \
      -DGTest_DIR="$gtest_dir/lib/cmake/GTest" -DVELUMIN_LINUX_QUERY="$linux_query" "$@" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; fail "configure failed"; }
cmake --build "$build" -j "$jobs" || fail "build failed"

say "ctest under Wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
