#include "core/encoding.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace velumin {
namespace {

// One converter per direction and thread, opened on first use: opening one costs more than
// converting a short field.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Converts with iconv; a byte sequence the source charset cannot decode is replaced by `bad`
// and skipped one byte at a time, so damaged input degrades instead of failing.
std::string Convert(std::string_view in, const Converter& converter, std::string_view bad) {
  // Both charsets keep ASCII as it is, and most statements and fields are ASCII.
  if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(in);
  if (!converter.ok()) return std::string(in);
  std::string out;
  iconv_t cd = converter.get();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buf[1024];
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated sequence at the end): replace one byte and go on.
      out.append(bad);
      ++src;
      --src_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf;
  size_t dst_left = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buf, static_cast<size_t>(dst - buf));
  return out;
}

}  // namespace

std::string TextToUtf8(std::string_view text) {
  thread_local const Converter converter("UTF-8", "GB18030");
  return Convert(text, converter, "\xEF\xBF\xBD");
}

// GB18030 for U+FFFD is 0x84 0x31 0xA4 0x37.
Text Utf8ToText(std::string_view utf8) {
  thread_local const Converter converter("GB18030", "UTF-8");
  return Convert(utf8, converter, "\x84\x31\xA4\x37");
}

}  // namespace velumin
