#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The packager's build: the README's install section in a fresh copy of the source, lintian on the
# package, the installed velumin-query's version and reuse lint.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The packager's build: the code blocks of the README's install section, exactly as they stand there,
# in a fresh copy of the tracked files (as they are now). `sudo` is a stand-in: for apt-get install
# it checks that each package named is installed (so scripts/deps.sh keeps the README's list) and
# holds the .deb to lintian (no error, no warning, nothing printed) instead of installing it; any
# other command runs with DESTDIR set, so `cmake --install` fills a temporary folder. Then the
# installed velumin-query tells the package's version, and `reuse lint` checks the licensing.
packager_suite() {
  suite_start=$SECONDS
  local dir=$PWD/$build-package steps epoch
  epoch=$(git log -1 --format=%ct)  # the packages are dated by the commit, as a release's are
  echo "=== packager: the README's install section ($dir)"
  rm -rf "$dir"
  mkdir -p "$dir/src" "$dir/stage"
  steps=$(awk '/^## /{ s = ($0 == "## Install (Debian 12)") } s && /^```/{ b = !b; next } s && b' README.md)
  local ok=1
  if [ -z "$steps" ]; then
    echo "the README has no code in its section \"## Install (Debian 12)\""
    ok=0
  fi
  git ls-files -z | xargs -0 cp --parents -t "$dir/src" || ok=0
  if [ $ok = 1 ]; then
    printf '%s\n' "$steps"
    (cd "$dir/src" && STAGE=$dir/stage SOURCE_DATE_EPOCH=$epoch bash -c '
      set -euo pipefail
      sudo() {
        if [ "$1" != apt-get ]; then DESTDIR=$STAGE "$@"; return; fi
        [ "$2" = install ] || { echo "sudo apt-get $2: not a step of the packager suite"; return 1; }
        shift 2
        local p out
        for p in "$@"; do
          if [[ $p == *.deb ]]; then
            [ -f "$p" ] || { echo "no package $p"; return 1; }
            echo "lintian $p"
            out=$(lintian --tag-display-limit 0 --fail-on error,warning "$p" 2>/dev/null) || { echo "$out"; return 1; }
            [ -z "$out" ] || { echo "$out"; return 1; }
          else
            dpkg-query -W -f="\${Status}" "$p" 2>/dev/null | grep -q "install ok installed" ||
              { echo "the README names $p, which is not installed (scripts/deps.sh lacks it?)"; return 1; }
          fi
        done
      }
      eval "$1"' packager "$steps") >"$dir/packager.log" 2>&1 || { ok=0; tail -n 40 "$dir/packager.log"; }
  fi
  local checks=("README install section, lintian" "installed velumin-query --version" "reuse lint") results=()
  results+=($ok)
  local deb version got
  deb=$(ls "$dir"/src/build-release/velumin_*.deb 2>/dev/null | head -n1)
  version=$([ -n "$deb" ] && dpkg-deb -f "$deb" Version)
  got=$("$dir"/stage/usr/local/bin/velumin-query --version 2>&1)
  if [ -n "$version" ] && [ "$got" = "velumin-query $version" ]; then results+=(1); else
    echo "velumin-query --version printed '$got', the package is '$version'"; results+=(0); fi
  if reuse lint >"$dir/reuse.log" 2>&1; then results+=(1); else tail -n 30 "$dir/reuse.log"; results+=(0); fi
  local i good=0
  for i in "${!checks[@]}"; do
    if [ "${results[$i]}" = 1 ]; then good=$((good + 1)); else echo "=== packager: FAILED: ${checks[$i]}"; fi
  done
  passed=$((passed + good))
  failed=$((failed + ${#checks[@]} - good))
  [ $good -eq ${#checks[@]} ] || status=1
  summaries+=("packager: $good of ${#checks[@]} checks passed ($((SECONDS - suite_start)) s)")
}

[ "${BASH_SOURCE[0]}" != "$0" ] || run_alone packager_suite
