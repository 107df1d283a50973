// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/conversions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velumin {
namespace {

// Replaces full-width ASCII by ASCII, walking GB18030 characters so that a trail byte is never
// mistaken for a lead byte (0xB0 0xA3 is one character, not the start of a full-width sign).
std::string Halfwidth(const Text& text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char lead = p[i];
    if (lead < 0x81 || lead == 0xFF || i + 1 >= n) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    unsigned char second = p[i + 1];
    if (second >= 0x30 && second <= 0x39) {  // four-byte sequence
      size_t len = (i + 4 <= n) ? 4 : n - i;
      out.append(text, i, len);
      i += len;
      continue;
    }
    if (lead == 0xA3 && second >= 0xA1 && second <= 0xFE) {
      out.push_back(static_cast<char>(second - 0x80));
    } else if (lead == 0xA1 && second == 0xA1) {
      out.push_back(' ');
    } else {
      out.append(text, i, 2);
    }
    i += 2;
  }
  return out;
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal number that from_chars found out of range is too large (else too small): its
// first significant digit's place plus the exponent. `number` is what TextToNumber accepted.
bool OutOfRangeIsLarge(const std::string& number) {
  long place = 0;  // decimal exponent of the first non-zero digit, counted from the point
  bool seen_point = false, seen_digit = false;
  std::size_t i = 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    const char c = number[i];
    if (c == '.') {
      seen_point = true;
    } else if (!seen_digit && c == '0') {
      if (seen_point) --place;
    } else {
      seen_digit = true;
      if (!seen_point) ++place;
    }
  }
  long exponent = 0;
  if (i < number.size()) {
    bool negative = false;
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    for (; i < number.size() && exponent < 100000; ++i) exponent = exponent * 10 + (number[i] - '0');
    if (negative) exponent = -exponent;
  }
  return place + exponent > 0;
}

}  // namespace

Text NumberToText(std::int64_t number) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, number);
  return Text(buf, r.ptr);
}

Text NumberToText(std::int32_t number) { return NumberToText(static_cast<std::int64_t>(number)); }

Text NumberToText(double number) {
  // to_chars with a precision is specified as printf("%.*g") in the C locale.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 13);
  return Text(buf, r.ptr);
}

double TextToNumber(const Text& text) {
  const std::string s = Halfwidth(text);
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  // from_chars reads the C locale's way on every system and takes no "+": the sign is ours.
  const bool negative = s[start] == '-';
  std::string number = s.substr(start, i - start);
  if (number[0] == '+' || number[0] == '-') number.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) value = OutOfRangeIsLarge(number) ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

Text ValueToText(const FieldValue& value) {
  struct Visitor {
    Text operator()(std::monostate) const { return {}; }
    Text operator()(const Text& t) const { return t; }
    Text operator()(std::int8_t v) const { return NumberToText(static_cast<std::int64_t>(v)); }
    Text operator()(std::int16_t v) const { return NumberToText(static_cast<std::int64_t>(v)); }
    Text operator()(std::int32_t v) const { return NumberToText(static_cast<std::int64_t>(v)); }
    Text operator()(std::int64_t v) const { return NumberToText(v); }
    Text operator()(float v) const { return NumberToText(static_cast<double>(v)); }
    Text operator()(double v) const { return NumberToText(v); }
    Text operator()(bool v) const { return v ? "真" : "假"; }
    Text operator()(const Date& d) const {
      char buf[128];
      int n = std::snprintf(buf, sizeof buf, "%d年%d月%d日", d.year, d.month, d.day);
      Text out(buf, static_cast<size_t>(n));
      if (d.second != 0) {
        n = std::snprintf(buf, sizeof buf, "%d时%d分%d秒", d.hour, d.minute, d.second);
      } else if (d.minute != 0) {
        n = std::snprintf(buf, sizeof buf, "%d时%d分", d.hour, d.minute);
      } else if (d.hour != 0) {
        n = std::snprintf(buf, sizeof buf, "%d时", d.hour);
      } else {
        n = 0;
      }
      out.append(buf, static_cast<size_t>(n));
      return out;
    }
  };
  return std::visit(Visitor{}, value);
}

std::optional<std::int32_t> ValueToInteger(const FieldValue& value) {
  auto from_real = [](double v) -> std::optional<std::int32_t> {
    if (!std::isfinite(v)) return std::nullopt;
    double t = std::trunc(v);
    if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        t > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
      return std::nullopt;
    return static_cast<std::int32_t>(t);
  };
  if (auto p = std::get_if<std::int8_t>(&value)) return *p;
  if (auto p = std::get_if<std::int16_t>(&value)) return *p;
  if (auto p = std::get_if<std::int32_t>(&value)) return *p;
  if (auto p = std::get_if<std::int64_t>(&value))
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*p));
  if (auto p = std::get_if<float>(&value)) return from_real(*p);
  if (auto p = std::get_if<double>(&value)) return from_real(*p);
  return std::nullopt;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string Quoted(std::string_view s) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about chained concatenation at -O3.
  std::string out = "\"";
  out += s;
  out += '"';
  return out;
}

}  // namespace velumin
