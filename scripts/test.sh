#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds Velumin and runs every test: the normal build with the window (widget tests offscreen, the
# real program under Xvfb, the install tree and the .deb), then a second build with AddressSanitizer +
# UBSan and no GUI, then the Windows build under Wine (scripts/windows.sh; VELUMIN_WINDOWS=0 leaves it
# out). Compiler warnings are errors here.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
velumin_install_deps || { echo "installing the packages failed"; exit 1; }

build=${VELUMIN_BUILD_DIR:-build-test}
jobs=${VELUMIN_JOBS:-$(nproc)}
status=0
summaries=()
passed=0
failed=0
skipped=0
skip_list=()
# ctest keeps every test's output for its JUnit report, where the skips are counted: GoogleTest's
# GTEST_SKIP cases leave their program Passed for ctest. The cap is ctest's default for failed tests,
# also for the passed ones (whose output ctest otherwise cuts at 1 kB, before GoogleTest's summary).
ctest_report=(--test-output-size-passed 307200 --output-junit)

run_suite() {  # label build-dir cmake-options...
  local label=$1 dir=$2
  shift 2
  suite_start=$SECONDS
  echo "=== $label: configure and build ($dir)"
  if ! cmake -S . -B "$dir" "$@" || ! cmake --build "$dir" -j "$jobs"; then
    echo "=== $label: build failed"
    summaries+=("$label: build failed")
    status=1
    return
  fi
  echo "=== $label: ctest"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${ctest_report[@]}" "$(realpath "$dir")/ctest-junit.xml" 2>&1 |
    tee "$dir/ctest.log"
  count_suite "$label" "${PIPESTATUS[0]}" "$dir/ctest.log" "$dir/ctest-junit.xml"
}

# The skipped test cases, from the output of the test programs in ctest's JUnit report: one line
# "program: case" each. GoogleTest writes "[  SKIPPED ] Suite.Case (N ms)" per skipped case; a program
# that ctest itself skipped counts as one.
skipped_cases() {  # junit-report
  /usr/bin/python3 - "$1" <<'EOF'
import re, sys
report = open(sys.argv[1], encoding="utf-8", errors="replace").read()
for case in re.finditer(r'<testcase name="([^"]*)"[^>]*status="([^"]*)"(.*?)</testcase>', report, re.S):
    name, status, body = case.groups()
    if status == "notrun" and "<skipped" in body:
        print("%s: the whole program" % name)
        continue
    for line in re.findall(r"^\[  SKIPPED \] (.+) \(\d+ ms\)\r?$", body, re.M):
        print("%s: %s" % (name, line))
EOF
}

count_suite() {  # label exit-code ctest-log junit-report
  local label=$1 rc=$2 log=$3 junit=$4
  [ "$rc" -eq 0 ] || status=1
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -z "$line" ]; then
    summaries+=("$label: ctest ran no test")
    status=1
    return
  fi
  local f total s cases
  if [ ! -s "$junit" ]; then
    summaries+=("$label: $line, but no report to count the skips in ($junit)")
    status=1
    return
  fi
  mapfile -t cases < <(skipped_cases "$junit")
  summaries+=("$label: $line, ${#cases[@]} test cases skipped ($((SECONDS - suite_start)) s)")
  skip_list+=("${cases[@]/#/$label: }")
  f=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  s=$(grep -c '\*\*\*Skipped' "$log")  # tests ctest itself skipped, counted among its passed
  passed=$((passed + total - f - s))
  failed=$((failed + f))
  skipped=$((skipped + ${#cases[@]}))
}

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

# Our own builds stay warning-free (the presets of CMakePresets.json); a user's build (no such
# option) never stops at a warning.
run_suite "normal" "$build" --preset dev
run_suite "sanitizers" "$build-sanitize" --preset sanitize
packager_suite
if [ "${VELUMIN_WINDOWS:-1}" != 0 ]; then
  suite_start=$SECONDS
  mkdir -p build-windows
  # On its own, as the README offers it: it builds its own Linux velumin-query (BUILD_TESTING=OFF).
  VELUMIN_JOBS=$jobs bash scripts/windows.sh 2>&1 |
    tee build-windows/test.log
  count_suite "windows (Wine)" "${PIPESTATUS[0]}" build-windows/test.log build-windows/ctest-junit.xml
fi

echo "=== summary"
printf '%s\n' "${summaries[@]}"
[ ${#skip_list[@]} -eq 0 ] || printf 'skipped: %s\n' "${skip_list[@]}"
# passed and failed count test programs (ctest's tests); skipped counts the test cases they skipped
echo "$passed passed, $failed failed, $skipped skipped (in $SECONDS s)"
exit $status
