// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/bytes/utf16.h"

#include "workbook/bytes/little_endian.h"

namespace velumin::xls {
namespace {

// Decodes one scalar value at `pos`; returns its length in bytes, or 0 when the bytes there are not
// a valid sequence.
std::size_t Decode(std::string_view s, std::size_t pos, char32_t& out) {
  // The caller keeps pos below s.size(). A byte under 0x80 is ASCII and stands alone.
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  // The lead byte fixes the sequence length, its payload bits and the least value that length may
  // encode. A continuation byte or a byte from 0xF8 up falls through to the rejection below.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (s.size() - pos < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<std::uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // This rejects overlong forms, surrogates and values past U+10FFFF. For example, C0 80 decodes
  // to 0, below the minimum 0x80, so it is rejected.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

}  // namespace

std::optional<std::size_t> FirstInvalidUtf8(std::string_view text) {
  std::size_t pos = 0;
  char32_t cp;
  while (pos < text.size()) {
    const std::size_t len = Decode(text, pos, cp);
    // The returned offset is that of the lead byte of the bad sequence.
    if (len == 0) return pos;
    pos += len;
  }
  return std::nullopt;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Each UTF-8 byte yields at most one UTF-16 unit, so this reservation is never exceeded.
  out.reserve(text.size());
  std::size_t pos = 0;
  char32_t cp;
  while (pos < text.size()) {
    const std::size_t len = Decode(text, pos, cp);
    if (len == 0) return std::nullopt;
    pos += len;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // Example: U+1F600 leaves 0xF600, which gives the high unit D83D and the low unit DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // This reservation fits ASCII exactly. Other text may grow the string beyond it.
  out.reserve(text.size());
  Utf8Builder b(out);
  for (const char16_t u : text) b.Unit(u);
  b.Finish();
  return out;
}

void Utf8Builder::Put(std::uint32_t cp) {
  if (cp < 0x80) {
    out_.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out_.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out_.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void Utf8Builder::Unit(std::uint16_t u) {
  // A held high surrogate joins a following low one, for example D83D then DE00 giving U+1F600.
  // Otherwise the lone high becomes U+FFFD and u is handled afresh.
  if (high_ != 0) {
    const std::uint16_t high = high_;
    high_ = 0;
    if (u >= 0xDC00 && u <= 0xDFFF) {
      Put(0x10000 + ((static_cast<std::uint32_t>(high) - 0xD800) << 10) + (u - 0xDC00));
      return;
    }
    Put(0xFFFD);
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    // The high surrogate waits for the next unit or for Finish.
    high_ = u;
  } else if (u >= 0xDC00 && u <= 0xDFFF) {
    Put(0xFFFD);
  } else {
    Put(u);
  }
}

void Utf8Builder::Latin1(const std::uint8_t* p, std::size_t n) {
  // Latin-1 characters cannot complete a pair, so a held high surrogate becomes U+FFFD.
  if (high_ != 0) {
    high_ = 0;
    Put(0xFFFD);
  }
  const std::size_t start = out_.size();
  // Each byte takes at most two UTF-8 bytes, for example 0xE9 becoming C3 A9. The string is
  // trimmed to what was written.
  out_.resize(start + 2 * n);
  char* w = out_.data() + start;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) {
      *w++ = static_cast<char>(p[i]);
    } else {
      *w++ = static_cast<char>(0xC0 | (p[i] >> 6));
      *w++ = static_cast<char>(0x80 | (p[i] & 0x3F));
    }
  }
  out_.resize(static_cast<std::size_t>(w - out_.data()));
}

void Utf8Builder::Utf16(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  // Characters of the Basic Multilingual Plane outside the surrogates take a fast path of at most
  // three bytes each; anything else goes through Unit.
  while (i < n) {
    // A held high surrogate must meet the next unit through Unit so that the pair can combine.
    if (high_ != 0) {
      Unit(le::U16(p + 2 * i++));
      continue;
    }
    const std::size_t start = out_.size();
    // Three bytes per remaining unit is the most the fast path writes. The excess is trimmed when
    // the run ends.
    out_.resize(start + 3 * (n - i));
    char* w = out_.data() + start;
    for (; i < n; ++i) {
      const std::uint16_t u = le::U16(p + 2 * i);
      if (u < 0x80) {
        *w++ = static_cast<char>(u);
      } else if (u < 0x800) {
        *w++ = static_cast<char>(0xC0 | (u >> 6));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
      } else if (u < 0xD800 || u > 0xDFFF) {
        *w++ = static_cast<char>(0xE0 | (u >> 12));
        *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
      } else {
        break;
      }
    }
    out_.resize(static_cast<std::size_t>(w - out_.data()));
    // The surrogate that stopped the run goes to Unit, which holds a high one or writes U+FFFD for
    // a lone low one.
    if (i < n) Unit(le::U16(p + 2 * i++));
  }
}

void Utf8Builder::Finish() {
  // A string ending on a high surrogate gets U+FFFD for it.
  if (high_ != 0) {
    high_ = 0;
    Put(0xFFFD);
  }
}

}  // namespace velumin::xls
