#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program under Xvfb and zh_CN.UTF-8, at scale factors 1, 1.5 and 2, on a one-word workbook
# whose 日文 and 中文 both hold 骨: the window is the catalogue's size scaled, and the prompt draws 骨 in
# its Japanese form in the Japanese display and in its Chinese form in the Chinese display, one line
# inside the box. The forms are judged against 骨 drawn by pango in each face.
#
# Usage: e2e_glyph_forms.sh PROGRAM QUERY_TOOL LOCALES [SCREENSHOT_DIR]
set -u
[ -x "$1" ] && [ -x "$2" ] && [ -d "$3" ] || { echo "program $1, velumin-query $2 or locales $3 not built"; exit 1; }
program=$(realpath "$1")
query=$(realpath "$2")
shots=${4:-}
here=$(dirname "$(realpath "$0")")
source "$here/xvfb_session.sh"
source "$here/glyph_compare.sh"

export LOCPATH=$3
{ export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8; } 2>/dev/null  # for the programs; bash itself does not read LOCPATH
# Under a locale that silently falls back to C the test could not fail.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || { echo "zh_CN.UTF-8 is not available from $LOCPATH"; exit 1; }

mkdir "$work/run"
printf '%s\n' '序号,所属课文,假名,日文,词性,中文,词语分类,易忘词库' '1,1,ほね,骨,名,骨,单词,' >"$work/words.csv"
"$query" --from-csv "$work/words.csv" "$work/run/新标准日本语初级词汇表.xls" >/dev/null || { echo "no workbook"; exit 1; }

glyph_self_check || exit 1

# Logical (catalogue) coordinates to device pixels at the scale.
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }
click() { xdotool mousemove --window "$wid" --sync "$(px "$1")" "$(px "$2")" click 1; sleep 0.4; }

for scale in 1 1.5 2; do
  echo "--- QT_SCALE_FACTOR=$scale"
  (cd "$work/run" && QT_SCALE_FACTOR=$scale exec "$program") >"$work/run-$scale.log" 2>&1 &
  app=$!
  pids+=($app)
  if ! wid=$(window_of $app); then
    fail "scale $scale: no window"
    continue
  fi
  sleep 0.6
  read -r cw ch < <(xwininfo -id "$wid" | awk '/^  Width:/{w=$2} /^  Height:/{h=$2} END{print w, h}')
  read -r fl fr ft fb < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  ow=$((cw + fl + fr)) oh=$((ch + ft + fb))
  echo "outer ${ow}x${oh} (client ${cw}x${ch})"
  for d in "$ow $(px 648)" "$oh $(px 446)"; do
    read -r got want <<<"$d"
    [ $((got - want)) -le 2 ] && [ $((want - got)) -le 2 ] || fail "scale $scale: outer size ${ow}x${oh}, not $(px 648)x$(px 446)"
  done
  xdotool windowactivate --sync "$wid" 2>/dev/null

  # 显示日文, 选词库, 背默; then 显示中文 and 背默 again
  for display in ja zh; do
    if [ $display = ja ]; then click 223 42; else click 447 42; fi
    click 48 396
    click 136 396
    import -window "$wid" "$work/window.png"
    [ -n "$shots" ] && cp "$work/window.png" "$shots/prompt-$display-scale-$scale.png"
    # the prompt box, 400 x 28 at 215,116 of the client area
    convert "$work/window.png" -crop "$(px 400)x$(px 28)+$(px 215)+$(px 116)" +repage "$work/prompt.png"
    judge_glyph "$work/prompt.png" $display "$(px 27)" "scale $scale, $display display" || fail "scale $scale: $display display"
    fits_box "$work/prompt.png" "$(px 27)" "scale $scale, $display display" || fail "scale $scale: $display prompt clipped"
  done
  kill $app
  wait $app 2>/dev/null
done

if [ $failures -eq 0 ]; then echo "glyph forms: all checks passed"; else echo "glyph forms: $failures check(s) failed"; exit 1; fi
