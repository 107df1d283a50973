#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# SQLite for MinGW-w64, built once into FOLDER (include/sqlite3.h, lib/libsqlite3.a) and rebuilt only
# when the system's SQLite, the compiler or the options change (FOLDER/key says which it holds).
#
# Debian packages no SQLite for MinGW, so we build the amalgamation of the very version the Linux
# build links. apt-get fetches the source package through a private sources list and lists folder
# (deb-src twins of the system's own entries): the system's apt configuration stays untouched.
#
# Usage: mingw_sqlite.sh FOLDER
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
sqlite_dir=$(realpath -m "$1")
triple=x86_64-w64-mingw32
say() { echo "=== windows: $*"; }
fail() { echo "=== windows: $*" >&2; exit 1; }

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
if [ "$(cat "$sqlite_dir/key" 2>/dev/null)" != "$sqlite_key" ]; then
  say "SQLite $sqlite_version for MinGW (once)"
  apt_dir=$sqlite_dir.apt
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

