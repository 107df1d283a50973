// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Our GB18030 tables against glibc's iconv, which they were made from: every byte sequence that can
// start a character, every code point, and damaged texts through the public converters.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "core/encoding.h"
#include "core/gb18030.h"

namespace velumin {
namespace {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // The whole input converted, or nullopt-like false when iconv refuses any of it.
  bool Whole(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[64];
    char* dst = buf;
    std::size_t room = sizeof buf;
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return false;
    out.assign(buf, dst);
    return true;
  }

  // What our converters did with iconv before the tables: each byte iconv cannot take becomes `bad`.
  std::string Replacing(std::string_view in, std::string_view bad) {
    std::string out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[1024];
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, dst);
      if (r == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        out.append(bad);
        ++src;
        --left;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

std::string Utf32(char32_t cp) { return std::string(reinterpret_cast<const char*>(&cp), 4); }

TEST(Gb18030Tables, EveryByteSequenceDecodesAsIconvDoes) {
  Iconv iconv("UTF-32LE", "GB18030");
  std::string expected;
  int checked = 0;
  const auto check = [&](const std::string& bytes) {
    const gb18030::Decoded ours = gb18030::DecodeOne(bytes);
    const bool valid = iconv.Whole(bytes, expected);
    if (valid) {
      ASSERT_EQ(ours.length, static_cast<int>(bytes.size())) << testing::PrintToString(bytes);
      ASSERT_EQ(Utf32(ours.code_point), expected) << testing::PrintToString(bytes);
    } else {
      ASSERT_NE(ours.length, static_cast<int>(bytes.size())) << testing::PrintToString(bytes);
    }
    ++checked;
  };
  for (int b1 = 0; b1 < 0x100; ++b1) {
    check(std::string(1, static_cast<char>(b1)));
    if (b1 < 0x81) continue;
    for (int b2 = 0; b2 < 0x100; ++b2) {
      if (b2 >= 0x30 && b2 <= 0x39) continue;
      check({static_cast<char>(b1), static_cast<char>(b2)});
    }
    for (int b2 = 0x30; b2 <= 0x39; ++b2)
      for (int b3 = 0; b3 < 0x100; ++b3)
        for (int b4 = 0x30; b4 <= 0x39; ++b4)
          check({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)});
  }
  EXPECT_GT(checked, 3'000'000);
}

TEST(Gb18030Tables, EveryCodePointEncodesAsIconvDoes) {
  Iconv iconv("GB18030", "UTF-32LE");
  std::string expected, ours;
  int refused = 0;
  for (char32_t cp = 0; cp <= 0x110000; ++cp) {
    ours.clear();
    const bool encoded = gb18030::EncodeOne(cp, ours);
    if (iconv.Whole(Utf32(cp), expected)) {
      ASSERT_TRUE(encoded) << std::hex << static_cast<std::uint32_t>(cp);
      ASSERT_EQ(ours, expected) << std::hex << static_cast<std::uint32_t>(cp);
    } else {
      ASSERT_FALSE(encoded) << std::hex << static_cast<std::uint32_t>(cp);
      ASSERT_TRUE(ours.empty());
      if (cp < 0xD800 || cp > 0xDFFF) ++refused;
    }
  }
  EXPECT_EQ(refused, 24 + 1);  // the private-use points GB18030 gave up, and 0x110000
}

TEST(Gb18030Tables, DamagedTextsConvertAsIconvWithReplacement) {
  Iconv to_utf8("UTF-8", "GB18030");
  Iconv to_text("GB18030", "UTF-8");
  // Bytes where the encodings' edges are: ASCII, lead and trail ranges, the four-byte digits,
  // UTF-8 lead and continuation bytes.
  const unsigned char alphabet[] = {0x00, 0x30, 0x35, 0x39, 0x40, 0x41, 0x7E, 0x7F, 0x80,
                                    0x81, 0x82, 0x84, 0x90, 0x95, 0xA1, 0xA3, 0xBF, 0xC2,
                                    0xD6, 0xE0, 0xE3, 0xED, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};
  std::mt19937 gen(18030);
  for (int round = 0; round < 200'000; ++round) {
    std::string s(gen() % 9, '\0');
    for (char& c : s) c = static_cast<char>(alphabet[gen() % sizeof alphabet]);
    ASSERT_EQ(TextToUtf8(s), to_utf8.Replacing(s, "\xEF\xBF\xBD")) << testing::PrintToString(s);
    ASSERT_EQ(Utf8ToText(s), to_text.Replacing(s, "\x84\x31\xA4\x37")) << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace velumin
