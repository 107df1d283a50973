// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A run of text measured, broken and drawn in the font selected into a device context. GDI's own
// text calls map one UTF-16 unit to one glyph: a character beyond the Basic Multilingual Plane, such
// as 𠮷 in 𠮷野家, came out as two missing-glyph boxes. A run holding one is shaped by Uniscribe,
// where it is one glyph and a character the font lacks comes from a fallback font; every other run
// keeps GDI's calls.
#include <usp10.h>
#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace velumin {

class ShapedText {
 public:
  // Shapes `text` for `dc` with its font as now selected; draw() draws into that same `dc`.
  ShapedText(HDC dc, std::wstring_view text);
  ~ShapedText();
  ShapedText(const ShapedText&) = delete;
  ShapedText& operator=(const ShapedText&) = delete;

  // The advance of the whole run, and of its units [from, to), in pixels.
  int width() const;
  int width(std::size_t from, std::size_t to) const;

  // How many UTF-16 units from `from` fit within `room` pixels, ending between two characters.
  // When not even the first character fits: 0, or that character's units when `atLeastOne`.
  std::size_t fit(std::size_t from, int room, bool atLeastOne) const;

  // Draws the run with its reference point at (x, y), as the context's text alignment places it.
  void draw(int x, int y) const;

 private:
  HDC dc_;
  std::wstring_view text_;
  mutable std::vector<int> edges_;
  int Edge(std::size_t end) const;             // the right edge of units [0, end), measured on first use
  SCRIPT_STRING_ANALYSIS analysis_ = nullptr;  // null: GDI's calls (no pair to shape, or shaping failed)
};

}  // namespace velumin
