// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How a display box fits its text, whole: the character height, whether the lines wrap at the box's
// width, and where the ink goes. The window lays the text out and measures its ink; this decides.
#include <functional>

namespace velumin {

// The display boxes' character height, kept wherever the text fits.
inline constexpr int kDisplayPixels = 27;
// The smallest type chosen before wrapping: the size of the window's own captions, which the
// learner reads anyway, and the smallest at which the strokes of a dense ideograph stay apart.
inline constexpr int kReadablePixels = 12;
// Below the readable size only what would otherwise not be shown at all.
inline constexpr int kLastResortPixels = 6;
// Ink keeps this far off every edge of the box.
inline constexpr int kInkClearance = 1;

// A text laid out at one size. Ink rows are counted from the layout's top, bottom exclusive; no ink
// at all (an empty text) has inkTop == inkBottom.
struct InkLayout {
  int widest = 0;  // width of the widest line, ink or advance, whichever is larger
  int inkTop = 0;
  int inkBottom = 0;
};

struct DisplayBox {
  int width;
  int height;
  bool centred;  // the ink centred vertically (the prompt); else kept where the layout puts it
};

struct DisplayFit {
  int pixels = kDisplayPixels;
  bool wrapped = false;
  int shift = 0;      // rows to move the layout down (negative: up)
  bool whole = true;  // false: not even the last resort fits; drawn as small as it goes
  bool operator==(const DisplayFit&) const = default;
};

// The width the lines wrap at when they wrap.
int WrapWidth(const DisplayBox& box);

// layout(pixels, wrapWidth): the text at that character height, wrapping at wrapWidth, or not at
// all when wrapWidth is 0. Tried in this order, the first that fits wins: one line per paragraph from
// kDisplayPixels down to kReadablePixels, then wrapped over the same sizes, then wrapped below them.
DisplayFit FitDisplayText(const DisplayBox& box,
                          const std::function<InkLayout(int pixels, int wrapWidth)>& layout);

}  // namespace velumin
