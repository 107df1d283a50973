#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The keyboard walk (e2e_keyboard.py) under a real Wayland compositor: sway, headless, with a
# software renderer. Once natively (Qt's wayland platform) and once through XWayland; keys through
# wtype's virtual keyboard, as no pointer or X tool reaches a Wayland window; the window's size from
# sway's tree.
#
# Usage: e2e_wayland.sh PYTHON PROGRAM CATALOGUE_JSON [SCREENSHOT_PREFIX]
#
# sway refuses to run as root: run as root, the test runs itself again as the unprivileged user
# nobody, in a home folder of its own, and copies the screenshots out afterwards. nobody may not be
# able to read the checkout or the build (a clone in root's own home, mode 0700): everything it
# runs is copied into that folder first, laid out as in the tree.
set -u
here=$(dirname "$(realpath "$0")")
python=$1 program=$(realpath "$2") catalogue=$(realpath "$3") shots=${4:-}

if [ "$(id -u)" -eq 0 ]; then
  home=$(mktemp -d /tmp/velumin-wayland.XXXXXX)
  kit=$home/kit
  mkdir -p "$kit/app/tests" "$kit/testing"
  cp "$here/e2e_wayland.sh" "$here/e2e_keyboard.py" "$here/e2e_support.py" "$here/e2e_accessible.py" "$kit/app/tests/"
  cp "$here/../../testing/velumin_checks.py" "$kit/testing/"
  cp "$program" "$kit/velumin"
  cp "$catalogue" "$kit/catalogue.json"
  chown -R nobody:nogroup "$home" && chmod 700 "$home"
  env -i PATH="$PATH" HOME="$home" LANG=C.UTF-8 \
    setpriv --reuid=nobody --regid=nogroup --clear-groups bash "$kit/app/tests/e2e_wayland.sh" "$python" \
    "$kit/velumin" "$kit/catalogue.json" ${shots:+"$home/shot"}
  status=$?
  if [ -n "$shots" ]; then
    for f in "$home"/shot-*.png; do [ -e "$f" ] && cp "$f" "$shots-${f##*/shot-}"; done
  fi
  rm -rf "$home"
  exit $status
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velumin-sway.XXXXXX")
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR SWAYSOCK
echo "output HEADLESS-1 resolution 1280x800" >"$work/sway.config"
sway_pid=
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# started from its own folder as a plain background command, so that $! is sway itself
(cd "$work" && exec env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$work/sway.config" >"$work/sway.log" 2>&1) &
sway_pid=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 && break
  sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/wayland-1" ]; then
  echo "sway did not start:"
  cat "$work/sway.log"
  exit 1
fi
export WAYLAND_DISPLAY=wayland-1
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n1)
export SWAYSOCK
# sway opens the X display of its XWayland at start (the server itself starts with the first
# client), and its lock file holds sway's process id
x_display=
for _ in $(seq 100); do
  for lock in /tmp/.X*-lock; do
    [ "$(tr -d ' \0\n' <"$lock" 2>/dev/null)" = "$sway_pid" ] || continue
    x_display=${lock#/tmp/.X}
    x_display=${x_display%-lock}
  done
  [ -n "$x_display" ] && break
  sleep 0.1
done
[ -n "$x_display" ] || { echo "no XWayland display appeared"; exit 1; }

# The seat has a keyboard only while a virtual keyboard exists. Each wtype makes one and takes it
# away when it ends, which would take the keyboard focus from the window (and with it the drill
# keys) between two keys: one wtype that only waits keeps a keyboard on the seat all along.
wtype -s 3600000 &
holder=$!
sleep 1

failures=0
run_walk() {  # label, then the environment of the program
  local label=$1
  shift
  echo "== $label"
  env "$@" VELUMIN_KEYS=wtype VELUMIN_WINDOW_FROM=sway dbus-run-session -- \
    "$python" "$here/e2e_keyboard.py" "$program" "$catalogue" ${shots:+"$shots-$label"} || failures=$((failures + 1))
}
run_walk wayland QT_QPA_PLATFORM=wayland
run_walk xwayland QT_QPA_PLATFORM=xcb DISPLAY=":$x_display"

kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
kill -0 "$sway_pid" 2>/dev/null || { echo "sway ended during the test:"; tail -20 "$work/sway.log"; exit 1; }
[ "$failures" -eq 0 ] && echo "e2e wayland: both runs passed" || echo "e2e wayland: $failures run(s) failed"
[ "$failures" -eq 0 ]
