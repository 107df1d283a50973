// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/unicode.h"

namespace velumin {

// Callers pass a nonempty view, since byte 0 is read unchecked. A length of 0 in the result means
// the bytes at the front start no valid character.
Utf8Scalar DecodeUtf8(std::string_view in) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  const unsigned char b0 = b(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length;
  char32_t cp;
  char32_t min;
  // C0 and C1 are left out because they can only start overlong forms. Leads from F5 up would go
  // past U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // Stray continuation bytes (80 to BF), C0, C1 and F5 to FF all land here.
    return {};
  }
  // A sequence cut off at the end is invalid as a whole. The callers then skip or replace just its
  // first byte.
  if (in.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {};
    cp = cp << 6 | (b(i) & 0x3F);
  }
  // min rejects overlong forms: E0 80 80 builds 0, which is below 0x800. The range test rejects
  // surrogates: ED A0 80 builds 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return {};
  return {cp, length};
}

// cp must be at most 0x10FFFF. The callers only pass decoded scalars or U+FFFD.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // For U+2000B, cp - 0x10000 is 0x1000B, so the high unit is 0xD800 + 0x40 = 0xD840 and the low
    // unit is 0xDC00 + 0x00B = 0xDC0B.
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // A character of n UTF-8 bytes never needs more than n UTF-16 units, so this reserve is enough.
  out.reserve(utf8.size());
  ForEachUtf8Character(utf8, [&](char32_t cp) { AppendUtf16(cp, out); });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Three bytes per unit is the most needed: a surrogate pair is two units and takes only four
  // bytes.
  out.reserve(utf16.size() * 3);
  ForEachUtf16Character(utf16, [&](char32_t cp) { AppendUtf8(cp, out); });
  return out;
}

// Only the start of a valid sequence is ever skipped to, so the offset returned is where a
// character should have begun.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Scalar s = DecodeUtf8(utf8.substr(pos));
    if (s.length == 0) return pos;
    pos += s.length;
  }
  return std::nullopt;
}

std::optional<std::u16string> CheckedUtf8ToUtf16(std::string_view utf8) {
  if (FirstInvalidUtf8(utf8)) return std::nullopt;
  return Utf8ToUtf16(utf8);
}

namespace {

std::uint16_t LittleEndianUnit(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// high_ holds a pending high surrogate. It is 0 when none is pending, because 0 can never be a
// high surrogate.
void Utf8Builder::Unit(std::uint16_t u) {
  if (high_ != 0) {
    const std::uint16_t high = high_;
    high_ = 0;
    if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(0x10000 + ((char32_t{high} - 0xD800) << 10) + (u - 0xDC00), out_);
      return;
    }
    // An unpaired high surrogate becomes one U+FFFD. Then u is handled on its own below, so it is
    // not lost.
    AppendUtf8(kReplacementCharacter, out_);
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    high_ = u;
  } else if (u >= 0xDC00 && u <= 0xDFFF) {
    AppendUtf8(kReplacementCharacter, out_);
  } else {
    AppendUtf8(u, out_);
  }
}

// A Latin-1 piece cannot complete a pair, so a pending high surrogate is flushed as U+FFFD first.
void Utf8Builder::Latin1(const std::uint8_t* p, std::size_t n) {
  if (high_ != 0) {
    high_ = 0;
    AppendUtf8(kReplacementCharacter, out_);
  }
  const std::size_t start = out_.size();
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
  // three bytes each (a workbook's load is mostly this loop); anything else goes through Unit.
  while (i < n) {
    // With a high surrogate pending, the next unit goes through Unit so that the two can form a
    // pair.
    if (high_ != 0) {
      Unit(LittleEndianUnit(p + 2 * i++));
      continue;
    }
    const std::size_t start = out_.size();
    out_.resize(start + 3 * (n - i));
    char* w = out_.data() + start;
    for (; i < n; ++i) {
      const std::uint16_t u = LittleEndianUnit(p + 2 * i);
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
    if (i < n) Unit(LittleEndianUnit(p + 2 * i++));
  }
}

// A high surrogate still pending at the end of the string has no partner, so it becomes U+FFFD.
void Utf8Builder::Finish() {
  if (high_ != 0) {
    high_ = 0;
    AppendUtf8(kReplacementCharacter, out_);
  }
}

}  // namespace velumin
