#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program under Xvfb with openbox: the window's title, outer size and place, a screenshot,
# a click on 选词库 and 背默 shows a drill, Esc ends it with exit code 0; without the workbook the
# error box shows and Return ends it with 0.
#
# Usage: e2e_window.sh PROGRAM WORKBOOK [SCREENSHOT.png]
set -u
[ -x "$1" ] && [ -f "$2" ] || { echo "program $1 or workbook $2 not built"; exit 1; }
program=$(realpath "$1")
workbook=$(realpath "$2")
shot=${3:-}
name='新标准日本语初级词汇表.xls'

work=$(mktemp -d /tmp/velumin-e2e.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime && mkdir -m 700 "$XDG_RUNTIME_DIR"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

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

# Waits for the process to end and sets code to its exit code (or "timeout"). Not in a subshell:
# only the parent shell can wait for it.
wait_exit() {
  local pid=$1
  code=timeout
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      code=$?
      return
    fi
    sleep 0.1
  done
}

# --- with the workbook -------------------------------------------------------------------------
mkdir "$work/run"
cp "$workbook" "$work/run/$name"
(cd "$work/run" && exec "$program") >"$work/run.log" 2>&1 &
app=$!
pids+=($app)
if wid=$(window_of $app); then
  sleep 0.5  # let the window manager settle the frame and Qt fit the size
  title=$(xdotool getwindowname "$wid")
  [ "$title" = "Velumin" ] || fail "window title is '$title'"
  read -r cw ch < <(xwininfo -id "$wid" | awk '/^  Width:/{w=$2} /^  Height:/{h=$2} END{print w, h}')
  read -r ax ay < <(xwininfo -id "$wid" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x, y}')
  read -r fl fr ft fb < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  ow=$((cw + fl + fr)) oh=$((ch + ft + fb))
  echo "client ${cw}x${ch}, frame l=$fl r=$fr t=$ft b=$fb, outer ${ow}x${oh} at $((ax - fl)),$((ay - ft))"
  [ "$ow" = 648 ] && [ "$oh" = 446 ] || fail "outer size ${ow}x${oh}, not 648x446"
  dx=$((ax - fl - (1280 - 648) / 2)) dy=$((ay - ft - (800 - 446) / 2))
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "not centred (off by $dx,$dy)"
  hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
  echo "$hints" | grep -q "program specified minimum size: $cw by $ch" &&
    echo "$hints" | grep -q "program specified maximum size: $cw by $ch" || fail "size not fixed: $hints"
  [ -n "$shot" ] && import -window root "$shot"
  xdotool windowactivate --sync "$wid" 2>/dev/null

  # Choose the whole course, then drill it: the drill area fills and the drill buttons wake up.
  import -window "$wid" "$work/before.png"
  xdotool mousemove --window "$wid" --sync 48 396 click 1
  sleep 0.3
  xdotool mousemove --window "$wid" --sync 136 396 click 1
  sleep 0.5
  import -window "$wid" "$work/after.png"
  [ -n "$shot" ] && import -window root "${shot%.png}-drill.png"
  differs() {  # region: WxH+X+Y of the client area
    local n
    convert "$work/before.png" -crop "$1" +repage "$work/a.png"
    convert "$work/after.png" -crop "$1" +repage "$work/b.png"
    n=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
    [ -n "$n" ] && [ "$n" != 0 ]
  }
  differs 400x28+215+116 || fail "no prompt after 选词库 and 背默"
  differs 56x24+558+92 || fail "no progress caption after 背默"
  differs 80x32+199+380 || fail "上一个 still disabled after 背默"
  kill -0 $app 2>/dev/null || fail "the program ended during the drill"
  xdotool key --clearmodifiers Escape
  wait_exit $app
  [ "$code" = 0 ] || fail "Esc: exit code $code"
else
  fail "no window appeared"
fi
grep -v 'XDG_RUNTIME_DIR' "$work/run.log"

# --- without the workbook ----------------------------------------------------------------------
mkdir "$work/empty"
(cd "$work/empty" && exec "$program") >"$work/empty.log" 2>&1 &
app=$!
pids+=($app)
if wid=$(window_of $app); then
  sleep 0.3
  title=$(xdotool getwindowname "$wid")
  [ "$title" = "错误：" ] || fail "missing workbook: window '$title' instead of the error box"
  [ -z "$(xdotool search --all --onlyvisible --pid $app --name '^Velumin$' 2>/dev/null)" ] || fail "main window shown"
  xdotool windowactivate --sync "$wid" 2>/dev/null
  xdotool key --clearmodifiers Return
  wait_exit $app
  [ "$code" = 0 ] || fail "missing workbook: exit code $code"
else
  fail "missing workbook: no box appeared"
fi

if [ $failures -eq 0 ]; then echo "e2e: all checks passed"; else echo "e2e: $failures check(s) failed"; exit 1; fi
