// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace velumin {
namespace {

TEST(NumberToText, IntegersAndReals) {
  EXPECT_EQ(NumberToText(std::int32_t{57}), "57");
  EXPECT_EQ(NumberToText(std::int32_t{0}), "0");
  EXPECT_EQ(NumberToText(std::int32_t{-12}), "-12");
  EXPECT_EQ(NumberToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(NumberToText(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");

  const struct {
    double in;
    const char* out;
  } reals[] = {
      {8.0, "8"},
      {2.5, "2.5"},
      {57.0, "57"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333"},      // 13 significant digits
      {1234567890123.0, "1234567890123"},  // 13 digits still fixed
      {12345678901234.0, "1.234567890123e+13"},
      {1e20, "1e+20"},
      {1.5e-5, "1.5e-05"},
      {0.0001, "0.0001"},          // the fixed/exponent switch of %g
      {9999999999999.5, "1e+13"},  // rounding carries into a new digit
      {100.0, "100"},
      {3000.0 / 8.0, "375"},
      {1e308 * 10, "inf"},
  };
  for (const auto& c : reals) EXPECT_EQ(NumberToText(c.in), c.out) << c.in;
}

TEST(TextToNumber, ReadsTheLeadingNumberLikeAtof) {
  const struct {
    const char* in;
    double out;
  } cases[] = {
      {"12", 12},
      {"\xA3\xB3", 3},  // full-width ３
      {" 7abc", 7},
      {"abc", 0},
      {"", 0},
      {"3.9", 3.9},
      {"-5", -5},
      {"+4", 4},
      {"\t\n 10", 10},
      {"1e3", 1000},
      {"1e", 1},  // an exponent without digits is not part of the number
      {"1e+", 1},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"-", 0},
      {"0x1A", 0},  // hex is not read
      {"inf", 0},
      {"nan", 0},
      {"007", 7},
      {"\xA3\xAD\xA3\xB1\xA3\xB2", -12},  // full-width －１２
      {"\xA1\xA1\xA3\xB5", 5},            // full-width space then ５
      {"\xA3\xB1\xA3\xAE\xA3\xB5", 1.5},  // １．５
      {"1,5", 1},                         // a comma never counts as a decimal point
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.in), c.out) << c.in;
}

TEST(TextToNumber, TrailBytesAreNeverTakenForLeadBytes) {
  // 0xB0 0xA3 is one two-byte character (埃) whose second byte is 0xA3; followed by 0xB3 it must
  // not read as a full-width 3.
  EXPECT_EQ(TextToNumber("\xB0\xA3\xB3\xA4"), 0);
  // digits after a two-byte character whose trail byte is 0xA3 do not make it a number either
  EXPECT_EQ(TextToNumber("\xB0\xA3"
                         "5"),
            0);
  // a four-byte GB18030 character (U+20000, outside GBK) before a digit
  EXPECT_EQ(TextToNumber("\x95\x32\x82\x36"
                         "9"),
            0);
  // after white space a full-width digit still reads
  EXPECT_EQ(TextToNumber(" \xA3\xB9"), 9);
}

TEST(TextToNumber, HugeNumbersSaturateLikeAtof) {
  EXPECT_EQ(TextToNumber("1e400"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("-1e400"), -HUGE_VAL);
  EXPECT_EQ(TextToNumber("1e-400"), 0.0);
  EXPECT_EQ(TextToNumber("-0.0001e-320"), 0.0);
  EXPECT_EQ(TextToNumber("0.00001e313"), 1e308);
  EXPECT_EQ(TextToNumber("100000e-328"), 1e-323);  // subnormal, not zero
  EXPECT_EQ(TextToNumber("1000e306"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("0.001e-306"), 1e-309);
  EXPECT_DOUBLE_EQ(TextToNumber("99999999999999999999"), 1e20);
}

TEST(Conversions, IgnoreTheProcessLocale) {
  // The window toolkit sets the locale from the environment; a decimal comma must never appear.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
#ifdef _WIN32
  const char* german = "German_Germany.1252";
#else
  const char* german = "de_DE.UTF-8";  // the build compiles it and points LOCPATH at it
#endif
  ASSERT_NE(std::setlocale(LC_ALL, german), nullptr) << "no " << german << " locale";
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  EXPECT_EQ(NumberToText(2.5), "2.5");
  EXPECT_EQ(NumberToText(-0.125), "-0.125");
  EXPECT_DOUBLE_EQ(TextToNumber("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(TextToNumber("2,5"), 2.0);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ValueToText, EveryKind) {
  const struct {
    FieldValue in;
    const char* out;
  } cases[] = {
      {std::monostate{}, ""},
      {Text("假名"), "假名"},
      {Text(""), ""},
      {std::int8_t{-7}, "-7"},
      {std::int16_t{300}, "300"},
      {std::int32_t{57}, "57"},
      {std::int64_t{5000000000}, "5000000000"},
      {57.0, "57"},
      {2.5f, "2.5"},
      {true, "真"},
      {false, "假"},
      {Date{2024, 3, 9, 0, 0, 0}, "2024年3月9日"},
      {Date{2024, 3, 9, 14, 0, 0}, "2024年3月9日14时"},
      {Date{2024, 3, 9, 14, 5, 0}, "2024年3月9日14时5分"},
      {Date{2024, 3, 9, 0, 5, 0}, "2024年3月9日0时5分"},
      {Date{2024, 3, 9, 14, 5, 7}, "2024年3月9日14时5分7秒"},
      {Date{2024, 3, 9, 0, 0, 7}, "2024年3月9日0时0分7秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueToText(c.in), c.out);
}

TEST(ValueToInteger, ByType) {
  const struct {
    FieldValue in;
    std::optional<std::int32_t> out;
  } cases[] = {
      {std::int8_t{-128}, -128},
      {std::int16_t{-2}, -2},  // sign-extended
      {std::int32_t{2147483647}, 2147483647},
      {std::int64_t{0x100000005}, 5},  // low 32 bits
      {std::int64_t{0xFFFFFFFF}, -1},
      {3.9, 3},
      {-3.9, -3},  // toward zero
      {2147483647.9, 2147483647},
      {2147483648.0, std::nullopt},  // no 32-bit reading
      {-2147483649.0, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {HUGE_VAL, std::nullopt},
      {7.5f, 7},
      {Text("57"), std::nullopt},
      {true, std::nullopt},
      {Date{2024, 1, 1}, std::nullopt},
      {std::monostate{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueToInteger(c.in), c.out) << ValueToText(c.in);
}

}  // namespace
}  // namespace velumin
