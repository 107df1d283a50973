// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/prompt_language.h"

#include "core/encoding.h"

namespace velumin {

namespace {

// Hiragana, katakana (but the middle dot, which Chinese uses too), their phonetic extensions and
// the half-width katakana. All lie in the basic plane, so UTF-16 units suffice.
bool IsKana(char16_t c) {
  return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF && c != 0x30FB) ||
         (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9D);
}

}  // namespace

TextLanguage 提示语言(const Text& 显示类型, const Text& 提示) {
  for (char16_t c : TextToUtf16(提示))
    if (IsKana(c)) return TextLanguage::Japanese;
  return 显示类型 == "中文" ? TextLanguage::Chinese : TextLanguage::Japanese;
}

}  // namespace velumin
