#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program under Xvfb with openbox: the window's title, outer size and place, a screenshot,
# clicks on 选词库, 显示假名 and 背默 show the workbook's first word (read from the accessibility tree)
# and change the prompt, the progress and the drill buttons on screen, Esc ends it with exit code 0;
# without the workbook the error box shows and Return ends it with 0. Run inside dbus-run-session.
#
# Usage: e2e_window.sh PROGRAM WORKBOOK PYTHON [SCREENSHOT.png]
set -u
[ -x "$1" ] && [ -f "$2" ] || { echo "program $1 or workbook $2 not built"; exit 1; }
program=$(realpath "$1")
workbook=$(realpath "$2")
python=$3
shot=${4:-}
name='新标准日本语初级词汇表.xls'

screen=1280x800
source "$(dirname "$(realpath "$0")")/xvfb_session.sh"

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

# The drill area as the accessibility tree shows it: "progress|prompt".
drill_texts() {
  "$python" - "$1" <<'EOF'
import sys
import time
import pyatspi
pid = int(sys.argv[1])
for _ in range(50):  # the program joins the bus a moment after its window shows
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == pid), None)
    if app is not None:
        break
    time.sleep(0.1)
else:
    sys.exit("the program is not on the accessibility bus")
area = next(c for c in app[0] if c.getRoleName() == "panel" and c.name == "背默")
progress, prompt = area[3], area[4]
print("%s|%s" % (progress.name, prompt.queryText().getText(0, -1)))
EOF
}

# compare's exit status: 0 the same, 1 different, 2 it could not compare (a failure, never "different").
differs() {  # region: WxH+X+Y of the client area
  local rc
  convert "$work/before.png" -crop "$1" +repage "$work/a.png" &&
    convert "$work/after.png" -crop "$1" +repage "$work/b.png" || { fail "convert failed on $1"; return 2; }
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>/dev/null
  rc=$?
  [ $rc -le 1 ] || fail "compare failed on $1 (exit status $rc)"
  return $((rc == 1 ? 0 : 1))
}

# --- with the workbook -------------------------------------------------------------------------
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
pids+=($!)
mkdir "$work/run"
cp "$workbook" "$work/run/$name"
(cd "$work/run" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$program") >"$work/run.log" 2>&1 &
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

  # Choose the whole course in kana, then drill it in order: the first word's kana is the prompt, the
  # drill area fills on screen and the drill buttons wake up.
  import -window "$wid" "$work/before.png" || fail "no screenshot before the drill"
  xdotool mousemove --window "$wid" --sync 48 396 click 1
  sleep 0.3
  xdotool mousemove --window "$wid" --sync $((199 + 148 + 8)) $((6 + 24 + 12)) click 1
  sleep 0.3
  xdotool mousemove --window "$wid" --sync 136 396 click 1
  sleep 0.5
  import -window "$wid" "$work/after.png" || fail "no screenshot after the drill"
  [ -n "$shot" ] && import -window root "${shot%.png}-drill.png"
  sheet='import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_name("sheet1")'
  first="$("$python" -c "$sheet; print(s.nrows - 1)" "$workbook")|$("$python" -c "$sheet; print(s.cell_value(1, 2))" "$workbook")"
  shown=$(drill_texts $app)
  [ "$shown" = "1/$first" ] || fail "the drill shows '$shown', not the first word '1/$first'"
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
