// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Text (GB18030) and the catalogue's UTF-8 as the system's UTF-16, for the window layer only: the
// one place where the window's texts change encoding.
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "core/unicode.h"

namespace velumin {

inline std::wstring Wide(const Text& text) {
  const std::u16string u = TextToUtf16(text);
  return std::wstring(u.begin(), u.end());
}

inline Text FromWide(std::wstring_view wide) { return Utf16ToText(std::u16string(wide.begin(), wide.end())); }

inline std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string Utf8FromWide(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace velumin
