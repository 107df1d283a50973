// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/encoding.h"

#include <algorithm>

#include "core/gb18030.h"

namespace velumin {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The scalar value at the start of `in` as strict UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF), with the bytes it took; 0 bytes when it is not one.
std::pair<char32_t, int> DecodeUtf8(std::string_view in) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  const unsigned char b0 = b(0);
  if (b0 < 0x80) return {b0, 1};
  int length;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (in.size() < static_cast<std::size_t>(length)) return {0, 0};
  for (int i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {0, 0};
    cp = cp << 6 | (b(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return {0, 0};
  return {cp, length};
}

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
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
}

void AppendText(char32_t cp, Text& out) {
  if (!gb18030::EncodeOne(cp, out)) gb18030::EncodeOne(kReplacement, out);
}

// Calls emit(code point) for each character of a UTF-8 text.
template <typename Emit>
void DecodeUtf8Text(std::string_view utf8, Emit emit) {
  while (!utf8.empty()) {
    const auto [cp, length] = DecodeUtf8(utf8);
    emit(length ? cp : kReplacement);
    utf8.remove_prefix(length ? length : 1);
  }
}

// Calls emit(code point) for each character of a UTF-16 text.
template <typename Emit>
void DecodeUtf16Text(std::u16string_view utf16, Emit emit) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
      emit(0x10000 + ((char32_t{u} - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      emit(u >= 0xD800 && u < 0xE000 ? kReplacement : char32_t{u});
    }
  }
}

// Calls emit(code point) for each character of a GB18030 text.
template <typename Emit>
void DecodeText(std::string_view text, Emit emit) {
  while (!text.empty()) {
    const gb18030::Decoded d = gb18030::DecodeOne(text);
    emit(d.length ? d.code_point : kReplacement);
    text.remove_prefix(d.length ? d.length : 1);
  }
}

}  // namespace

std::string TextToUtf8(std::string_view text) {
  // Both keep ASCII as it is, and most statements and fields are ASCII.
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 3 / 2);
  DecodeText(text, [&](char32_t cp) { AppendUtf8(cp, out); });
  return out;
}

Text Utf8ToText(std::string_view utf8) {
  if (IsAscii(utf8)) return Text(utf8);
  Text out;
  out.reserve(utf8.size());
  DecodeUtf8Text(utf8, [&](char32_t cp) { AppendText(cp, out); });
  return out;
}

std::u16string TextToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  DecodeText(text, [&](char32_t cp) { AppendUtf16(cp, out); });
  return out;
}

Text Utf16ToText(std::u16string_view utf16) {
  Text out;
  out.reserve(utf16.size() * 2);
  DecodeUtf16Text(utf16, [&](char32_t cp) { AppendText(cp, out); });
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  DecodeUtf8Text(utf8, [&](char32_t cp) { AppendUtf16(cp, out); });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  DecodeUtf16Text(utf16, [&](char32_t cp) { AppendUtf8(cp, out); });
  return out;
}

}  // namespace velumin
