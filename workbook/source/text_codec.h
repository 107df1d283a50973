#pragma once
// GB18030 <-> UTF-8 at the SQL boundary, with converters opened once: every statement and every text
// field crosses it, and opening an iconv converter costs more than converting a word. Same results
// as core's TextToUtf8 / Utf8ToText, including their replacement of undecodable bytes.
#include <string>
#include <string_view>

#include "core/text.h"

namespace velumin {

class TextCodec {
 public:
  TextCodec();
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  std::string ToUtf8(std::string_view text);
  Text FromUtf8(std::string_view utf8);

 private:
  void* to_utf8_;    // iconv_t
  void* from_utf8_;  // iconv_t
};

}  // namespace velumin
