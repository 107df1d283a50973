/*
 * Converts text between GB18030 and UTF-8 through iconv, with one descriptor per direction opened
 * by the constructor and closed by the destructor. Input that is all ASCII comes back unchanged,
 * since both encodings share those bytes. When a descriptor failed to open, the conversion falls
 * back to core's TextToUtf8 or Utf8ToText. Each byte that cannot be decoded becomes a replacement
 * character in the target encoding, and conversion goes on.
 */
#include "workbook/source/text_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "core/encoding.h"

namespace velumin {
namespace {

// iconv_open reports failure with this value.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// As core's converter: a byte the source charset cannot decode becomes `bad`, and conversion goes on.
std::string Convert(iconv_t cd, std::string_view in, std::string_view bad) {
  std::string out;
  // Clears any shift state left from an earlier call on the same descriptor.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial state
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buf[1024];
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
    // With E2BIG only the buffer filled up, and its bytes are already appended. With any other
    // error, such as a bad sequence or one cut short at the end, one source byte is skipped and
    // the state is reset.
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      out.append(bad);
      ++src;
      --src_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf;
  size_t dst_left = sizeof buf;
  // A call with null input writes any closing shift sequence into buf.
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buf, static_cast<size_t>(dst - buf));
  return out;
}

}  // namespace

TextCodec::TextCodec()
    : to_utf8_(iconv_open("UTF-8", "GB18030")), from_utf8_(iconv_open("GB18030", "UTF-8")) {}

TextCodec::~TextCodec() {
  if (static_cast<iconv_t>(to_utf8_) != kNone) iconv_close(static_cast<iconv_t>(to_utf8_));
  if (static_cast<iconv_t>(from_utf8_) != kNone) iconv_close(static_cast<iconv_t>(from_utf8_));
}

std::string TextCodec::ToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  if (static_cast<iconv_t>(to_utf8_) == kNone) return TextToUtf8(text);
  // These are U+FFFD's UTF-8 bytes, the counterpart of the GB18030 ones in FromUtf8.
  return Convert(static_cast<iconv_t>(to_utf8_), text, "\xEF\xBF\xBD");
}

Text TextCodec::FromUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return Text(utf8);
  if (static_cast<iconv_t>(from_utf8_) == kNone) return Utf8ToText(utf8);
  return Convert(static_cast<iconv_t>(from_utf8_), utf8, "\x84\x31\xA4\x37");  // GB18030 for U+FFFD
}

}  // namespace velumin
