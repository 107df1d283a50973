// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// UTF-8 and UTF-16: the one home of the Unicode conversions, for the engine (cell texts, sheet and
// stream names, paths), the windows and the console. It depends on nothing; GB18030, the program's
// own text, builds on it in core/encoding.
//
// One policy for bad input:
//   - converting never fails: each byte (or UTF-16 unit) that does not start a valid character
//     becomes U+FFFD, and conversion goes on with the next one. Strict UTF-8 only: no overlong
//     forms, surrogates or code points past U+10FFFF.
//   - where a guess must not be stored (a cell or a stream name about to be written, a file name
//     about to be opened) the caller asks first, with FirstInvalidUtf8 or CheckedUtf8ToUtf16, and
//     refuses rather than replaces.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velumin {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The scalar value at the start of `utf8` and the bytes it takes; length 0 when the bytes there are
// not one.
struct Utf8Scalar {
  char32_t code_point = 0;
  std::size_t length = 0;
};
Utf8Scalar DecodeUtf8(std::string_view utf8);

void AppendUtf8(char32_t code_point, std::string& out);
void AppendUtf16(char32_t code_point, std::u16string& out);

// Calls emit(code point) for each character, with the replacements of the policy above.
template <typename Emit>
void ForEachUtf8Character(std::string_view utf8, Emit emit) {
  while (!utf8.empty()) {
    const Utf8Scalar s = DecodeUtf8(utf8);
    emit(s.length ? s.code_point : kReplacementCharacter);
    utf8.remove_prefix(s.length ? s.length : 1);
  }
}

template <typename Emit>
void ForEachUtf16Character(std::u16string_view utf16, Emit emit) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      emit(0x10000 + ((char32_t{u} - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      emit(u >= 0xD800 && u < 0xE000 ? kReplacementCharacter : char32_t{u});
    }
  }
}

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Offset of the first byte that does not start a valid UTF-8 sequence; nullopt when all is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view utf8);
// The UTF-16 of valid UTF-8; nullopt otherwise.
std::optional<std::u16string> CheckedUtf8ToUtf16(std::string_view utf8);

// Appends UTF-16 to a UTF-8 string as it arrives, in pieces: a file may split a string's characters
// over records and switch between 8 and 16 bits per character on the way (BIFF8 does), and a
// surrogate pair may straddle two pieces. Call Finish at the end of the string.
class Utf8Builder {
 public:
  explicit Utf8Builder(std::string& out) : out_(out) {}
  void Unit(std::uint16_t u);
  void Latin1(const std::uint8_t* p, std::size_t n);  // U+0000 to U+00FF, one byte each
  void Utf16(const std::uint8_t* p, std::size_t n);   // n little-endian code units
  void Finish();

 private:
  std::string& out_;
  std::uint16_t high_ = 0;
};

}  // namespace velumin
