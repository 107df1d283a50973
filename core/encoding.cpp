// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/encoding.h"

#include <algorithm>

#include "core/gb18030.h"
#include "core/unicode.h"

namespace velumin {
namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AppendText(char32_t cp, Text& out) {
  if (!gb18030::EncodeOne(cp, out)) gb18030::EncodeOne(kReplacementCharacter, out);
}

// Calls emit(code point) for each character of a GB18030 text.
template <typename Emit>
void DecodeText(std::string_view text, Emit emit) {
  while (!text.empty()) {
    const gb18030::Decoded d = gb18030::DecodeOne(text);
    emit(d.length ? d.code_point : kReplacementCharacter);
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
  ForEachUtf8Character(utf8, [&](char32_t cp) { AppendText(cp, out); });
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
  ForEachUtf16Character(utf16, [&](char32_t cp) { AppendText(cp, out); });
  return out;
}

}  // namespace velumin
