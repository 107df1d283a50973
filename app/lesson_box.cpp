// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/lesson_box.h"

#include <algorithm>

#include "core/conversions.h"

namespace velumin {

namespace {

// Parsing caps the magnitude at 饱和值, so 值 * 10 + 9 stays near 10^13 and never overflows int64.
constexpr std::int64_t 饱和值 = 1'000'000'000'000;  // far outside every range used here
constexpr std::int64_t 最小课 = 1;
constexpr std::int64_t 最大课 = 48;

bool 空白(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool 课文框接受字符(char32_t 字符) { return 字符 < 32 || 字符 == U'-' || (字符 >= U'0' && 字符 <= U'9'); }

std::int64_t 课文框数值(const Text& 文本) {
  std::size_t i = 0;
  while (i < 文本.size() && 空白(文本[i])) ++i;
  bool 负 = false;
  // Only one sign is read, so "--5" stops at the second "-" and gives 0.
  if (i < 文本.size() && (文本[i] == '-' || 文本[i] == '+')) 负 = 文本[i++] == '-';
  std::int64_t 值 = 0;
  // Parsing stops at the first non-digit, so "12a3" gives 12.
  for (; i < 文本.size() && 文本[i] >= '0' && 文本[i] <= '9'; ++i)
    值 = std::min(饱和值, 值 * 10 + (文本[i] - '0'));
  return 负 ? -值 : 值;
}

std::optional<Text> 课文框规范化(const Text& 文本) {
  // For example, "  +70000x" reads 70000, is clamped to 32767 and becomes "32767", while "-0"
  // becomes the empty text.
  const std::int64_t 值 = std::clamp<std::int64_t>(课文框数值(文本), -32768, 32767);
  Text 结果 = 值 == 0 ? Text() : NumberToText(值);
  if (结果 == 文本) return std::nullopt;
  return 结果;
}

std::size_t 规范化后光标(std::size_t 选区起点, const Text& 新文本) {
  return std::min(选区起点, 新文本.size());
}

// Steps from the raw parsed value. "48" up gives 49 and wraps to 1; "" is 0, so down gives -1 and
// wraps to 48; "100" down gives 99, which also wraps to 48.
Text 课文框步进(const Text& 文本, 步进方向 方向) {
  std::int64_t 值 = 课文框数值(文本);
  if (方向 == 步进方向::向上) {
    ++值;
    if (值 < 最小课 || 值 > 最大课) 值 = 最小课;
  } else {
    --值;
    if (值 < 最小课 || 值 > 最大课) 值 = 最大课;
  }
  return NumberToText(值);
}

}  // namespace velumin
