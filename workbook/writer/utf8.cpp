/*
 * Strictly decodes UTF-8 one scalar value at a time with Decode. FirstInvalidByte and ToUtf16 both
 * start Decode at offset 0 and advance by each length it returns. A length of 0 stops either one
 * at that offset.
 */
#include "workbook/writer/utf8.h"

#include <cstdint>

namespace velumin::xls::utf8 {
namespace {

// Decodes one scalar value at `pos`; returns its length in bytes, or 0 when the bytes there are not
// a valid sequence.
std::size_t Decode(std::string_view s, std::size_t pos, char32_t& out) {
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // This is checked before any continuation byte is read, so a sequence cut off by the end of the
  // text fails instead of reading past it.
  if (s.size() - pos < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<std::uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum for each length rejects overlong forms: C0 80 decodes to 0, which is below 0x80,
  // so it fails.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

}  // namespace

std::optional<std::size_t> FirstInvalidByte(std::string_view text) {
  std::size_t pos = 0;
  char32_t cp;
  while (pos < text.size()) {
    const std::size_t len = Decode(text, pos, cp);
    if (len == 0) return pos;
    pos += len;
  }
  return std::nullopt;
}

std::optional<std::u16string> ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  char32_t cp;
  while (pos < text.size()) {
    const std::size_t len = Decode(text, pos, cp);
    if (len == 0) return std::nullopt;
    pos += len;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // A scalar above the BMP becomes a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D
      // and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

}  // namespace velumin::xls::utf8
