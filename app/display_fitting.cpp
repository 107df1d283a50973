// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/display_fitting.h"

namespace velumin {

namespace {

// In a 300 by 60 box, the text fits when its widest line is at most 298 and its ink is at most 58
// rows high.
bool Fits(const DisplayBox& box, const InkLayout& ink) {
  return ink.widest <= WrapWidth(box) && ink.inkBottom - ink.inkTop <= box.height - 2 * kInkClearance;
}

// An empty text is not moved. Centred ink is placed in the middle: a height of 20 starting at row
// 5 in a 60-row box shifts by 20 - 5 = 15. Otherwise the ink moves only when it crosses the
// clearance at the top or the bottom.
int Shift(const DisplayBox& box, const InkLayout& ink) {
  if (ink.inkTop == ink.inkBottom) return 0;
  const int inkHeight = ink.inkBottom - ink.inkTop;
  if (box.centred) return (box.height - inkHeight) / 2 - ink.inkTop;
  if (ink.inkTop < kInkClearance) return kInkClearance - ink.inkTop;
  if (ink.inkBottom > box.height - kInkClearance) return box.height - kInkClearance - ink.inkBottom;
  return 0;
}

}  // namespace

int WrapWidth(const DisplayBox& box) { return box.width - 2 * kInkClearance; }

DisplayFit FitDisplayText(const DisplayBox& box, const std::function<InkLayout(int, int)>& layout) {
  const struct {
    int from, to;
    bool wrapped;
  } passes[] = {{kDisplayPixels, kReadablePixels, false},
                {kDisplayPixels, kReadablePixels, true},
                {kReadablePixels - 1, kLastResortPixels, true}};
  for (const auto& pass : passes) {
    for (int pixels = pass.from; pixels >= pass.to; --pixels) {
      const InkLayout ink = layout(pixels, pass.wrapped ? WrapWidth(box) : 0);
      if (Fits(box, ink)) return {pixels, pass.wrapped, Shift(box, ink), true};
    }
  }
  // Too much even for the smallest type: its beginning shows, from the top.
  const InkLayout ink = layout(kLastResortPixels, WrapWidth(box));
  return {kLastResortPixels, true, kInkClearance - ink.inkTop, false};
}

}  // namespace velumin
