# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# What the test jobs share: their build folder and jobs, the suite runner, and the counts and the
# summary of every suite run. Sourced by scripts/test.sh and by each job in scripts/test/.
[ -z "${velumin_test_lib:-}" ] || return 0
velumin_test_lib=1
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/deps.sh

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

summary() {
  echo "=== summary"
  printf '%s\n' "${summaries[@]}"
  [ ${#skip_list[@]} -eq 0 ] || printf 'skipped: %s\n' "${skip_list[@]}"
  # passed and failed count test programs (ctest's tests); skipped counts the test cases they skipped
  echo "$passed passed, $failed failed, $skipped skipped (in $SECONDS s)"
}

# Runs one job on its own: installs the packages, runs it, prints the summary.
run_alone() {  # job-function
  velumin_install_deps || { echo "installing the packages failed"; exit 1; }
  "$1"
  summary
  exit $status
}
