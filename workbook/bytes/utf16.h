// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// UTF-8 and UTF-16, the two Unicode forms the workbook engine handles (cell texts, sheet and stream
// names), with one policy for bad input:
//   - what a file holds is taken as it comes: decoding UTF-16 never fails, and an unpaired surrogate
//     becomes U+FFFD;
//   - what we are about to write must be valid: encoding UTF-8 refuses (nullopt) stray or cut-off
//     bytes, overlong forms, surrogates and code points past U+10FFFF, and the caller refuses the
//     write rather than store a guess.
// GB18030, the program's own text, is core/encoding's business.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velumin::xls {

// Offset of the first byte that does not start a valid UTF-8 sequence; nullopt when all is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

// The UTF-16 code units of valid UTF-8; nullopt otherwise.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

std::string Utf16ToUtf8(std::u16string_view text);

// Appends UTF-16 to a UTF-8 string as it arrives, in pieces: BIFF8 splits a string's characters
// over records and may switch between 8 and 16 bits per character on the way, and a surrogate pair
// may straddle two pieces. Call Finish at the end of the string.
class Utf8Builder {
 public:
  explicit Utf8Builder(std::string& out) : out_(out) {}
  void Unit(std::uint16_t u);
  void Latin1(const std::uint8_t* p, std::size_t n);  // BIFF8 "compressed" characters
  void Utf16(const std::uint8_t* p, std::size_t n);   // n little-endian code units
  void Finish();

 private:
  void Put(std::uint32_t cp);
  std::string& out_;
  std::uint16_t high_ = 0;
};

}  // namespace velumin::xls
