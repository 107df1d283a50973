#!/bin/bash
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

# Our own builds stay warning-free (the presets of CMakePresets.json); a user's build (no such
# option) never stops at a warning.
run_suite "normal" "$build" --preset dev
run_suite "sanitizers" "$build-sanitize" --preset sanitize
if [ "${VELUMIN_WINDOWS:-1}" != 0 ]; then
  suite_start=$SECONDS
  mkdir -p build-windows
  VELUMIN_JOBS=$jobs VELUMIN_LINUX_QUERY=$PWD/$build/workbook/query/velumin-query bash scripts/windows.sh 2>&1 |
    tee build-windows/test.log
  count_suite "windows (Wine)" "${PIPESTATUS[0]}" build-windows/test.log build-windows/ctest-junit.xml
fi

echo "=== summary"
printf '%s\n' "${summaries[@]}"
[ ${#skip_list[@]} -eq 0 ] || printf 'skipped: %s\n' "${skip_list[@]}"
# passed and failed count test programs (ctest's tests); skipped counts the test cases they skipped
echo "$passed passed, $failed failed, $skipped skipped (in $SECONDS s)"
exit $status
