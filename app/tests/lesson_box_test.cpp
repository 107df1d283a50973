// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/lesson_box.h"

#include <gtest/gtest.h>

namespace velumin {
namespace {

// Accepted are the control characters below U+0020, the ASCII minus and the ASCII digits; refused
// are space, letters, plus and other ASCII punctuation, DEL, and fullwidth or CJK characters, even
// a fullwidth digit or minus.
TEST(LessonBox, InputFilter) {
  for (char32_t c : {U'\b', U'\t', U'\r', U'\x1b', U'\x1f', U'-', U'0', U'5', U'9'})
    EXPECT_TRUE(课文框接受字符(c)) << int(c);
  for (char32_t c : {U' ', U'a', U'.', U'+', U',', U'/', U':', U'\x7f', U'３', U'中', U'－'})
    EXPECT_FALSE(课文框接受字符(c)) << int(c);
}

TEST(LessonBox, FocusOutNormalisation) {
  struct 例 {
    Text 输入;
    std::optional<Text> 结果;
  };
  // An empty optional means the text stays as typed. Leading blanks go, reading stops at the first
  // non-digit after an optional sign ("1-2" gives "1"), zero or no digits give "", and the value
  // clamps to -32768..32767.
  const 例 例子[] = {
      {"007", "7"},
      {"0", ""},
      {"-", ""},
      {"", std::nullopt},
      {"000", ""},
      {"99999", "32767"},
      {"-99999", "-32768"},
      {"32767", std::nullopt},
      {"32768", "32767"},
      {"-32768", std::nullopt},
      {"-32769", "-32768"},
      {"-5", std::nullopt},
      {"12", std::nullopt},
      {"  12", "12"},
      {"\t-3", "-3"},
      {"1-2", "1"},
      {"--5", ""},
      {"-0", ""},
      {"+7", "7"},
      {"99999999999999999999999", "32767"},
      {"abc", ""},
      {"4x", "4"},
  };
  for (const auto& e : 例子) EXPECT_EQ(课文框规范化(e.输入), e.结果) << "\"" << e.输入 << "\"";
}

// The expected caret is the old caret clamped to the new text's length: 3 after "007" becomes 1 in
// "7".
TEST(LessonBox, CaretGoesToSelectionStart) {
  EXPECT_EQ(规范化后光标(0, "7"), 0u);
  EXPECT_EQ(规范化后光标(1, "7"), 1u);
  EXPECT_EQ(规范化后光标(3, "7"), 1u);  // "007" with the caret at the end
  EXPECT_EQ(规范化后光标(5, "32767"), 5u);
  EXPECT_EQ(规范化后光标(2, ""), 0u);
}

// Up from 48 gives 1 and down from 1 gives 48; empty, unparsable or out-of-range text gives 1
// going up and 48 going down.
TEST(LessonBox, SpinRing1To48) {
  struct 例 {
    Text 输入;
    Text 向上, 向下;
  };
  const 例 例子[] = {
      {"1", "2", "48"},     {"2", "3", "1"},
      {"47", "48", "46"},   {"48", "1", "47"},
      {"60", "1", "48"},    {"49", "1", "48"},
      {"", "1", "48"},      {"0", "1", "48"},
      {"-5", "1", "48"},    {"-", "1", "48"},
      {" 7", "8", "6"},     {"007", "8", "6"},
      {"99999", "1", "48"}, {"99999999999999999999", "1", "48"},
  };
  for (const auto& e : 例子) {
    EXPECT_EQ(课文框步进(e.输入, 步进方向::向上), e.向上) << "\"" << e.输入 << "\"";
    EXPECT_EQ(课文框步进(e.输入, 步进方向::向下), e.向下) << "\"" << e.输入 << "\"";
  }
}

}  // namespace
}  // namespace velumin
