# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced: tells the Japanese from the Chinese form of 骨 in a screenshot crop. pango draws 骨 in
# Noto Sans CJK JP and SC (each with its language, so that its own shaping picks no other form) at
# the size whose ink matches the crop's; the crop's ink is then scored against the difference of the
# two forms: +1 is the Japanese form, -1 the Chinese one, the strokes they share count for nothing.
# Needs $work.

# The ink of an image, white on black, centred on a square canvas and softened by a pixel so that
# a stroke one pixel off still counts.
ink() {
  convert "$1" -colorspace Gray -threshold 60% -negate -trim +repage -gravity center -background black \
    -extent "$3x$3" -blur 0x1 "$2"
}
ink_size() { convert "$1" -colorspace Gray -threshold 60% -trim -format '%w %h' info:; }
pango_glyph() {  # FORM PX OUT
  if [ "$1" = ja ]; then
    pango-view --no-display --language=ja --font="Noto Sans CJK JP $2px" --text=骨 -o "$3"
  else
    pango-view --no-display --language=zh-cn --font="Noto Sans CJK SC $2px" --text=骨 -o "$3"
  fi
}
# Projection of INK onto the difference of the references JA and ZH, in units of half that difference.
form_score() {
  local x n
  x=$(convert "$1" "$2" "$3" -fx '0.5+(u[0]-(u[1]+u[2])/2)*(u[1]-u[2])/2' -format '%[fx:mean]' info:)
  n=$(convert "$2" "$3" -fx '(u[0]-u[1])^2' -format '%[fx:mean]' info:)
  awk -v x="$x" -v n="$n" 'BEGIN { if (n < 1e-4) print "nan"; else printf "%.2f", (x - 0.5) * 4 / n }'
}
# judge_glyph CROP FORM PX LABEL: the crop's 骨 is of FORM (ja or zh): a score of at least 0.25
# towards it. PX is the size the crop was drawn at; the references try sizes around it.
judge_glyph() {
  local crop=$1 form=$2 px=$3 label=$4 cw ch w h best=$3 bd=999999 p d canvas score
  read -r cw ch < <(ink_size "$crop")
  for p in $((px - 2)) $((px - 1)) $px $((px + 1)) $((px + 2)); do
    pango_glyph ja $p "$work/ref.png" || return 1
    read -r w h < <(ink_size "$work/ref.png")
    d=$(((w - cw) * (w - cw) + (h - ch) * (h - ch)))
    [ $d -lt $bd ] && bd=$d best=$p
  done
  canvas=$((best * 2))
  pango_glyph ja $best "$work/ref.png" && ink "$work/ref.png" "$work/ref-ja.png" $canvas
  pango_glyph zh $best "$work/ref.png" && ink "$work/ref.png" "$work/ref-zh.png" $canvas
  ink "$crop" "$work/ink.png" $canvas
  score=$(form_score "$work/ink.png" "$work/ref-ja.png" "$work/ref-zh.png")
  echo "$label: ink ${cw}x${ch}, references at ${best}px, score $score (+1 Japanese form, -1 Chinese form; expected $form)"
  if [ "$form" = ja ]; then
    awk -v s="$score" 'BEGIN { exit !(s != "nan" && s >= 0.25) }'
  else
    awk -v s="$score" 'BEGIN { exit !(s != "nan" && s <= -0.25) }'
  fi
}
# fits_box CROP PX LABEL: the ink stands inside the box and is as tall as 骨 drawn at PX by pango, so
# nothing of it is cut off.
fits_box() {
  local w h x y bw bh rw rh
  read -r bw bh < <(identify -format '%w %h' "$1")
  read -r w h x y < <(convert "$1" -colorspace Gray -threshold 60% -trim -format '%w %h %X %Y' info: | tr -d +)
  pango_glyph ja "$2" "$work/ref.png"
  read -r rw rh < <(ink_size "$work/ref.png")
  echo "$3: ink ${w}x${h} at $x,$y in a ${bw}x${bh} box; 骨 at $2px is ${rw}x${rh}"
  [ "$x" -gt 0 ] && [ $((x + w)) -lt "$bw" ] && [ $((y + h)) -le "$bh" ] && [ $((h - rh)) -ge -2 ] && [ $((w - rw)) -ge -2 ]
}
# The comparison must tell the forms apart both ways: pango's two forms differ, and each is
# judged its own form and not the other.
glyph_self_check() {
  local form other ok=0
  for form in ja zh; do
    other=zh
    [ $form = zh ] && other=ja
    pango_glyph $form 27 "$work/self.png" || { echo "pango-view failed"; return 1; }
    judge_glyph "$work/self.png" $form 27 "self-check, pango's $form form" || ok=1
    if judge_glyph "$work/self.png" $other 27 "self-check, pango's $form form taken for $other" >/dev/null; then
      echo "self-check: the $form form passes for $other"
      ok=1
    fi
  done
  return $ok
}
