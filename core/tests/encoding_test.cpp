// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/encoding.h"

#include <gtest/gtest.h>

namespace velumin {
namespace {

TEST(Encoding, RoundTripsGbkAndBeyond) {
  const struct {
    const char* gb18030;
    const char* utf8;
  } cases[] = {
      {"\xC7\xEB\xCF\xC8\xD1\xA1\xD4\xF1\xB4\xCA\xBF\xE2\xA1\xA3",
       "\xE8\xAF\xB7\xE5\x85\x88\xE9\x80\x89\xE6\x8B\xA9\xE8\xAF\x8D\xE5\xBA\x93\xE3\x80\x82"},  // 请先选择词库。
      {"abc", "abc"},
      {"\xA4\xB5\xA4\xAF\xA4\xE9", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89"},  // さくら (kana are in GBK)
      {"\x95\x32\x82\x36", "\xF0\xA0\x80\x80"},                              // U+20000, outside GBK
      {"\x81\x30\x89\x38", "\xC3\x9F"},                                      // U+00DF needs four bytes
      {"\x95\x32\x83\x37", "\xF0\xA0\x80\x8B"},                              // 𠀋 U+2000B
      {"\x81\x39\xD6\x33", "\xE3\x8B\xBF"},                                  // ㋿ U+32FF, newer than GBK
      {"\xFE\x51", "\xF0\xA0\x82\x87"},  // a two-byte code for a supplementary character wins
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToUtf8(c.gb18030), c.utf8);
    EXPECT_EQ(Utf8ToText(c.utf8), c.gb18030);
  }
  EXPECT_EQ(TextToUtf8(""), "");
  // The four-byte form of that character reads as the same character.
  EXPECT_EQ(TextToUtf8("\x95\x32\x90\x31"), "\xF0\xA0\x82\x87");
}

TEST(Encoding, Utf16KeepsSupplementaryCharactersWhole) {
  const std::u16string utf16 = u"\u4E2Da\U0002000B\u32FF";  // 中a𠀋㋿
  const Text text =
      "\xD6\xD0"
      "a"
      "\x95\x32\x83\x37"
      "\x81\x39\xD6\x33";
  EXPECT_EQ(TextToUtf16(text), utf16);
  EXPECT_EQ(Utf16ToText(utf16), text);
  // Lone surrogates and damaged bytes become U+FFFD one unit at a time.
  EXPECT_EQ(Utf16ToText(u"a\xD800"
                        "b\xDC00"),
            "a\x84\x31\xA4\x37"
            "b\x84\x31\xA4\x37");
  EXPECT_EQ(TextToUtf16("\xFF"
                        "a\x81"),
            u"\uFFFDa\uFFFD");
}

TEST(Encoding, DamagedInputDegradesInsteadOfFailing) {
  EXPECT_EQ(TextToUtf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(TextToUtf8("a\xC7"), "a\xEF\xBF\xBD");  // lead byte cut off at the end
  EXPECT_EQ(Utf8ToText("a\xC3"), "a\x84\x31\xA4\x37");
  EXPECT_EQ(Utf8ToText("\xED\xA0\x80"), "\x84\x31\xA4\x37\x84\x31\xA4\x37\x84\x31\xA4\x37");  // a surrogate
  EXPECT_EQ(Utf8ToText("\xC0\xAF"), "\x84\x31\xA4\x37\x84\x31\xA4\x37");                      // overlong "/"
  EXPECT_EQ(Utf8ToText("\xEE\x9E\x8D"), "\x84\x31\xA4\x37");  // U+E78D, given up by GB18030
  // The converters are kept per thread: a failed sequence leaves no state for the next text.
  EXPECT_EQ(Utf8ToText("\xE4\xB8\xAD"), "\xD6\xD0");  // 中
  EXPECT_EQ(TextToUtf8("\xD6\xD0"), "\xE4\xB8\xAD");
}

}  // namespace
}  // namespace velumin
