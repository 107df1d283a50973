// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/prompt_language.h"

#include <gtest/gtest.h>

namespace velumin {
namespace {

// The caption sets the language unless the prompt holds kana: "ほね" or "カメラ" under 中文 still counts
// as Japanese. Kanji alone ("骨"), the no-translation placeholder or an empty prompt follow the
// caption.
TEST(PromptLanguage, CaptionDecidesUnlessKanaSayJapanese) {
  struct {
    const char* caption;
    const char* prompt;
    TextLanguage language;
  } cases[] = {
      {"日文", "骨", TextLanguage::Japanese},     {"中文", "骨", TextLanguage::Chinese},
      {"假名", "ほね", TextLanguage::Japanese},   {"中文", "ほね", TextLanguage::Japanese},
      {"中文", "カメラ", TextLanguage::Japanese}, {"中文", ">>>>无中文翻译<<<<", TextLanguage::Chinese},
      {"日文", "食べる", TextLanguage::Japanese}, {"中文", "", TextLanguage::Chinese},
  };
  for (const auto& c : cases)
    EXPECT_EQ(提示语言(c.caption, c.prompt), c.language) << c.caption << " " << c.prompt;
}

}  // namespace
}  // namespace velumin
