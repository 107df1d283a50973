// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/display_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace velumin {
namespace {

// A model of a CJK face laid out as the windows lay it out: every character one em wide, lines one
// pixel further apart than the character height, and each line's ink `inkRatio` of an em tall,
// starting `inkOffset` of an em below the line's top. Paragraphs break only where the text says,
// or also at the wrap width; an unbreakable run (`breakable` false) does not wrap.
struct ModelText {
  ModelText(std::vector<int> paragraphs, double inkRatio = 0.9, double inkOffset = 0.05,
            bool breakable = true)
      : paragraphs(std::move(paragraphs)), inkRatio(inkRatio), inkOffset(inkOffset), breakable(breakable) {}
  std::vector<int> paragraphs;  // characters per paragraph; 0: an empty line
  double inkRatio;
  double inkOffset;
  bool breakable;
  mutable std::vector<std::pair<int, int>> calls;

  InkLayout operator()(int pixels, int wrapWidth) const {
    calls.emplace_back(pixels, wrapWidth);
    const int perLine = std::max(1, wrapWidth / pixels);
    InkLayout ink;
    int line = 0, first = -1, last = -1;
    for (int n : paragraphs) {
      const int lines = wrapWidth > 0 && breakable ? std::max(1, (n + perLine - 1) / perLine) : 1;
      const int longest = wrapWidth > 0 && breakable ? std::min(n, perLine) : n;
      ink.widest = std::max(ink.widest, longest * pixels);
      if (n > 0) {
        if (first < 0) first = line;
        last = line + lines - 1;
      }
      line += lines;
    }
    if (first < 0) return ink;
    const int pitch = pixels + 1;
    ink.inkTop = first * pitch + static_cast<int>(inkOffset * pixels);
    ink.inkBottom = last * pitch + static_cast<int>(inkOffset * pixels + inkRatio * pixels + 0.999);
    return ink;
  }
};

constexpr DisplayBox kPrompt{400, 28, true};
constexpr DisplayBox kEntry{396, 188, false};

bool InkInside(const DisplayBox& box, const InkLayout& ink, int shift) {
  if (ink.inkTop == ink.inkBottom) return true;
  return ink.widest <= box.width - 2 * kInkClearance && ink.inkTop + shift >= kInkClearance &&
         ink.inkBottom + shift <= box.height - kInkClearance;
}

// Whatever the text, the choice is the first that fits in the stated order: its ink lies inside the
// box off every edge (centred in the prompt), and every earlier candidate did not fit.
TEST(FitDisplayText, LargestTypeThatFitsThenWrapping) {
  struct Case {
    const char* what;
    DisplayBox box;
    ModelText text;
    int pixels;
    bool wrapped;
  } cases[] = {
      {"a short word keeps the full height", kPrompt, {{3}}, 27, false},
      {"glyphs whose ink fills the em lose a pixel or two", kPrompt, {{3}, 1.0, 0.0}, 26, false},
      {"14 characters still fit at full height", kPrompt, {{14}}, 27, false},
      {"a 20-character phrase on one smaller line", kPrompt, {{20}}, 19, false},
      {"a 33-character phrase at the readable size", kPrompt, {{33}}, 12, false},
      {"a 40-character meaning wraps onto two lines", kPrompt, {{40}}, 12, true},
      {"an entry of short fields at full height", kEntry, {{0, 5, 3, 3, 4}}, 27, false},
      {"an entry with one long field shrinks", kEntry, {{0, 5, 20, 3, 4}}, 19, false},
      {"an entry whose fields all wrap", kEntry, {{0, 40, 40, 12, 40}}, 19, true},
      {"text far beyond two readable lines goes below the readable size", kPrompt, {{100}}, 8, true},
  };
  for (const Case& c : cases) {
    const DisplayFit fit = FitDisplayText(c.box, std::cref(c.text));
    EXPECT_EQ(fit.pixels, c.pixels) << c.what;
    EXPECT_EQ(fit.wrapped, c.wrapped) << c.what;
    EXPECT_TRUE(fit.whole) << c.what;
    const InkLayout chosen = c.text(fit.pixels, fit.wrapped ? WrapWidth(c.box) : 0);
    EXPECT_TRUE(InkInside(c.box, chosen, fit.shift)) << c.what << ": shift " << fit.shift;
    if (c.box.centred) {
      const int above = chosen.inkTop + fit.shift, below = c.box.height - (chosen.inkBottom + fit.shift);
      EXPECT_LE(std::abs(above - below), 1) << c.what;
    }
    // every candidate tried before the chosen one was too big
    c.text.calls.pop_back();  // the check above
    ASSERT_FALSE(c.text.calls.empty());
    EXPECT_EQ(c.text.calls.back(), std::make_pair(fit.pixels, fit.wrapped ? WrapWidth(c.box) : 0)) << c.what;
    c.text.calls.pop_back();
    // A copy: measuring again below records more calls.
    const auto candidates = c.text.calls;
    for (const auto& [pixels, wrap] : candidates) {
      const InkLayout tried = c.text(pixels, wrap);
      EXPECT_FALSE(tried.widest <= WrapWidth(c.box) && tried.inkBottom - tried.inkTop <= c.box.height - 2)
          << c.what << ": " << pixels << " px" << (wrap ? " wrapped" : "") << " would have fitted";
    }
  }
}

TEST(FitDisplayText, EmptyTextAndWhatCannotFit) {
  const DisplayFit empty = FitDisplayText(kPrompt, ModelText{{0}});
  EXPECT_EQ(empty, (DisplayFit{kDisplayPixels, false, 0, true}));

  // An entry that already sits inside the box stays where its layout put it.
  const DisplayFit placed = FitDisplayText(kEntry, ModelText{{0, 3, 3}});
  EXPECT_EQ(placed.shift, 0);

  // An unbreakable run wider than the box at every readable size: small type, not a cut.
  const ModelText url{{60}, 0.9, 0.05, false};
  const DisplayFit narrow = FitDisplayText(kPrompt, url);
  EXPECT_TRUE(narrow.whole);
  EXPECT_LE(url(narrow.pixels, narrow.wrapped ? WrapWidth(kPrompt) : 0).widest, WrapWidth(kPrompt));
  EXPECT_LT(narrow.pixels, kReadablePixels);

  // More than the box holds even at the last resort: reported, and its beginning shown off the top edge.
  const ModelText flood{{1000}};
  const DisplayFit last = FitDisplayText(kPrompt, flood);
  EXPECT_FALSE(last.whole);
  EXPECT_EQ(last.pixels, kLastResortPixels);
  EXPECT_EQ(flood(kLastResortPixels, WrapWidth(kPrompt)).inkTop + last.shift, kInkClearance);
}

}  // namespace
}  // namespace velumin
