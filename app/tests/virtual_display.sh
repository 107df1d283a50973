#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# A virtual X display with a window manager (Xvfb with openbox), for every test that shows a real
# window and for the Windows build's Wine run.
#
#   virtual_display.sh WxH COMMAND [ARG...]   runs COMMAND on a display of its own; its exit status
#   source virtual_display.sh WxH             starts one for this shell; stop_virtual_display ends it
#
# Exports DISPLAY and a fresh XDG_RUNTIME_DIR; unsets what would send Qt elsewhere. Xvfb picks a free
# display itself and writes its number, so parallel tests never collide.

start_virtual_display() {  # WxH
  # Two X servers that start at the same moment (tests in parallel, XWayland under sway) can end up
  # on one display number, and the window manager then cannot connect: a fresh server is tried.
  local attempt
  for attempt in 1 2 3; do
    start_display_once "$1" && return 0
    stop_virtual_display
    echo "(virtual display, attempt $attempt of 3)" >&2
  done
  return 1
}

start_display_once() {  # WxH
  virtual_display_dir=$(mktemp -d /tmp/velumin-display.XXXXXX)
  Xvfb -displayfd 9 -screen 0 "${1}x24" -nolisten tcp 9>"$virtual_display_dir/display" </dev/null \
    >"$virtual_display_dir/xvfb.log" 2>&1 &
  virtual_display_pids=($!)
  for _ in $(seq 100); do [ -s "$virtual_display_dir/display" ] && break; sleep 0.1; done
  if [ ! -s "$virtual_display_dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$virtual_display_dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(head -n1 "$virtual_display_dir/display")
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
  export XDG_RUNTIME_DIR=$virtual_display_dir/runtime && mkdir -m 700 "$XDG_RUNTIME_DIR"
  openbox </dev/null >"$virtual_display_dir/openbox.log" 2>&1 &
  local wm=$!
  virtual_display_pids+=($wm)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 $wm 2>/dev/null || break  # it gave up
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY:" >&2
  cat "$virtual_display_dir/openbox.log" "$virtual_display_dir/xvfb.log" >&2
  return 1
}

stop_virtual_display() {
  [ -n "${virtual_display_dir:-}" ] || return 0
  kill "${virtual_display_pids[@]}" 2>/dev/null
  wait "${virtual_display_pids[@]}" 2>/dev/null
  rm -rf "$virtual_display_dir"
  virtual_display_dir=
}

if [ "${BASH_SOURCE[0]}" != "$0" ]; then  # sourced
  start_virtual_display "${1:-1280x800}" || { stop_virtual_display; return 1; }
  return 0
fi

set -u
[ $# -ge 2 ] || { echo "usage: $0 WxH COMMAND [ARG...]" >&2; exit 2; }
size=$1
shift
trap stop_virtual_display EXIT
start_virtual_display "$size" || exit 1
"$@"
