// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_shaped_text.h"

#include <algorithm>
#include <vector>

namespace velumin {

namespace {

bool LowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool HighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Whether a character starts at `i`: never between the halves of a surrogate pair, and, where the
// shaper tells it, never inside a cluster (a kana and its combining sound mark).
bool CharacterStarts(std::wstring_view text, const SCRIPT_LOGATTR* attributes, std::size_t i) {
  if (i == 0 || i >= text.size()) return true;
  if (LowSurrogate(text[i]) && HighSurrogate(text[i - 1])) return false;
  return !attributes || attributes[i].fCharStop;
}

}  // namespace

ShapedText::ShapedText(HDC dc, std::wstring_view text) : dc_(dc), text_(text) {
  // Only a run with a surrogate pair needs the shaper: GDI measures and draws every other run the
  // same, and many times faster (a long revealed entry, fitted: 22 ms against 280 ms under Wine).
  if (std::none_of(text.begin(), text.end(), HighSurrogate)) return;
  const int length = static_cast<int>(text.size());
  if (FAILED(ScriptStringAnalyse(dc, text.data(), length, length * 3 / 2 + 16, -1,
                                 SSA_GLYPHS | SSA_FALLBACK | SSA_BREAK, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &analysis_)))
    analysis_ = nullptr;
}

ShapedText::~ShapedText() {
  if (analysis_) ScriptStringFree(&analysis_);
}

int ShapedText::width() const { return width(0, text_.size()); }

int ShapedText::width(std::size_t from, std::size_t to) const { return Edge(to) - Edge(from); }

int ShapedText::Edge(std::size_t end) const {
  if (end == 0) return 0;
  if (edges_.empty()) {
    // each unit's right edge from the run's start: a character's edge is its last unit's
    edges_.resize(text_.size());
    bool measured = analysis_ != nullptr;
    for (std::size_t i = 0; i < text_.size() && measured; ++i)
      measured = SUCCEEDED(ScriptStringCPtoX(analysis_, static_cast<int>(i), TRUE, &edges_[i]));
    if (!measured) {
      int fitted = 0;
      SIZE size{};
      GetTextExtentExPointW(dc_, text_.data(), static_cast<int>(text_.size()), 1 << 28, &fitted,
                            edges_.data(), &size);
    }
  }
  return edges_[end - 1];
}

std::size_t ShapedText::fit(std::size_t from, int room, bool atLeastOne) const {
  const SCRIPT_LOGATTR* attributes = analysis_ ? ScriptString_pLogAttr(analysis_) : nullptr;
  const int start = Edge(from);
  std::size_t fitted = 0;
  for (std::size_t end = from + 1; end <= text_.size(); ++end) {
    if (!CharacterStarts(text_, attributes, end)) continue;
    if (Edge(end) - start > room && !(fitted == 0 && atLeastOne)) break;
    fitted = end - from;
  }
  return fitted;
}

void ShapedText::draw(int x, int y) const {
  if (text_.empty()) return;
  if (analysis_)
    ScriptStringOut(analysis_, x, y, 0, nullptr, 0, 0, FALSE);
  else
    TextOutW(dc_, x, y, text_.data(), static_cast<int>(text_.size()));
}

}  // namespace velumin
