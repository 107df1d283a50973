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
# Debian packages no SQLite for MinGW: built once from Debian's own source package, as the Linux one.
sqlite_dir=$cache/sqlite
bash scripts/mingw_sqlite.sh "$sqlite_dir" || fail "SQLite for MinGW failed"
compiler_version=$($triple-gcc-posix -dumpfullversion)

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
source app/tests/virtual_display.sh 1280x800 || fail "no virtual display"

# --- Wine -----------------------------------------------------------------------------------------
export WINEPREFIX=$cache/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_all() {
  wineserver -k 2>/dev/null || true
  stop_virtual_display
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
  cmake --preset release -B "$build/linux" -DVELUMIN_GUI=OFF >/dev/null &&
    cmake --build "$build/linux" -j "$jobs" --target velumin-query >/dev/null || fail "building the Linux velumin-query failed"
  linux_query=$(cd "$build/linux" && pwd)/workbook/query/velumin-query
fi

say "configure and build ($build)"
mkdir -p "$build"
# The windows preset finds SQLite and GoogleTest in the cache.
VELUMIN_WINDOWS_CACHE=$cache cmake --preset windows -S . -B "$build" -DVELUMIN_LINUX_QUERY="$linux_query" "$@" \
  >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; fail "configure failed"; }
cmake --build "$build" -j "$jobs" || fail "build failed"

say "ctest under Wine"
# The JUnit report keeps every test's output: scripts/test.sh counts the skipped cases in it.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --test-output-size-passed 307200 \
  --output-junit "$(realpath "$build")/ctest-junit.xml"
