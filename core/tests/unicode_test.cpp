// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/unicode.h"

#include <gtest/gtest.h>

#include <vector>

namespace velumin {
namespace {

TEST(Utf16, ValidTextGoesBothWaysUnchanged) {
  for (const char* text : {"", "sheet1", "易忘词库", "かな", "é ü", "𠀋 ㋿ 😀"}) {
    const auto units = CheckedUtf8ToUtf16(text);
    ASSERT_TRUE(units) << text;
    EXPECT_EQ(Utf16ToUtf8(*units), text);
    EXPECT_FALSE(FirstInvalidUtf8(text));
  }
  EXPECT_EQ(*CheckedUtf8ToUtf16("𠀋"), (std::u16string{0xD840, 0xDC0B}));

  const std::u16string utf16 = u"\u4E2Da\U0002000B\u32FF";  // 中a𠀋㋿
  const std::string utf8 =
      "\xE4\xB8\xAD"
      "a"
      "\xF0\xA0\x80\x8B"
      "\xE3\x8B\xBF";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

// What we are about to write must be valid: the checked form refuses anything else, never guesses.
TEST(Utf16, InvalidUtf8IsRefusedAndItsFirstBadByteNamed) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t bad;
  } cases[] = {
      {"stray continuation byte", "a\x80", 1},
      {"overlong two-byte form", "ab\xC0\x80", 2},
      {"overlong three-byte form", "\xE0\x80\x80", 0},
      {"surrogate", "x\xED\xA0\x80", 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"cut off at the end", "词\xE8\xAF", 3},
      {"lead byte without its continuation",
       "\xE8"
       "a"
       "\xAF",
       0},
      {"byte that starts nothing", "\xFF", 0},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(CheckedUtf8ToUtf16(c.bytes)) << c.what;
    EXPECT_EQ(FirstInvalidUtf8(c.bytes), c.bad) << c.what;
  }
}

// Everything else converts, one U+FFFD for each byte that starts no character.
TEST(Utf16, DamagedUtf8ConvertsWithReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xF0\xA0"), u"a\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"
                        "b"),
            u"\uFFFD\uFFFDb");                                    // overlong "/"
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate
}

// What a file holds is taken as it comes: an unpaired surrogate becomes U+FFFD, nothing fails.
TEST(Utf16, UnpairedSurrogatesReadAsReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800}), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00, u'b'}),
            "\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'c'}),
            "\xEF\xBF\xBD"
            "c");
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00"
                        u"a"),
            "\xEF\xBF\xBD"
            "a");
}

// BIFF8 splits a string over records, switching between 8 and 16 bits per character.
TEST(Utf16, BuilderJoinsPiecesAndPairsAcrossThem) {
  const std::vector<std::uint8_t> high = {0x40, 0xD8}, low_and_a = {0x0B, 0xDC, 0x61, 0x00};
  const std::uint8_t latin[] = {'x', 0xE9};
  std::string out;
  Utf8Builder b(out);
  b.Utf16(high.data(), 1);
  b.Utf16(low_and_a.data(), 2);
  b.Latin1(latin, 2);
  b.Utf16(high.data(), 1);
  b.Latin1(latin, 1);  // the pair never completes
  b.Utf16(high.data(), 1);
  b.Finish();
  EXPECT_EQ(out,
            "𠀋a"
            "x\xC3\xA9"
            "\xEF\xBF\xBD"
            "x"
            "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velumin
