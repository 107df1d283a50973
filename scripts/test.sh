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
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$dir/ctest.log"
  count_suite "$label" "${PIPESTATUS[0]}" "$dir/ctest.log"
}

count_suite() {  # label exit-code ctest-log
  local label=$1 rc=$2 log=$3
  [ "$rc" -eq 0 ] || status=1
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -z "$line" ]; then
    summaries+=("$label: ctest ran no test")
    status=1
    return
  fi
  summaries+=("$label: $line ($((SECONDS - suite_start)) s)")
  local f total s
  f=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  s=$(grep -c '\*\*\*Skipped' "$log")  # ctest counts a skipped test as passed
  passed=$((passed + total - f - s))
  failed=$((failed + f))
  skipped=$((skipped + s))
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
  count_suite "windows (Wine)" "${PIPESTATUS[0]}" build-windows/test.log
fi

echo "=== summary"
printf '%s\n' "${summaries[@]}"
echo "$passed passed, $failed failed, $skipped skipped (in $SECONDS s)"
exit $status
