# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the end-to-end tests: a virtual display with openbox (virtual_display.sh) in a fresh
# work folder, and the helpers to find the program's window. Sets work, DISPLAY, XDG_RUNTIME_DIR;
# kills what it started (and whatever the test adds to pids) on exit. The screen is 1600x1000 unless
# the test sets screen first.
work=$(mktemp -d /tmp/velumin-e2e.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh" "${screen:-1600x1000}" || exit 1

# Waits for a visible window of the process; prints its id.
window_of() {
  local pid=$1 wid
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
