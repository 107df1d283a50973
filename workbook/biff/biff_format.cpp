#include "workbook/biff/biff_format.h"

#include <cstdio>

namespace velumin::xls::biff {

void RecordCutOff(std::size_t pos, bool in_header) {
  if (in_header) throw XlsError(XlsErrorCode::BadRecord, "record header cut off at offset " + std::to_string(pos));
  throw XlsError(XlsErrorCode::BadRecord, "record at offset " + std::to_string(pos) + " is longer than the stream");
}

void CheckBof(const Record& r, std::uint16_t expected_type) {
  if (r.id == id::kBof2 || r.id == id::kBof3 || r.id == id::kBof4) {
    throw XlsError(XlsErrorCode::OldFormat, "BIFF2-4 workbook");
  }
  if (r.id != id::kBof) throw XlsError(XlsErrorCode::BadRecord, "no BOF record at offset " + std::to_string(r.offset));
  if (r.data.size() < 4) throw XlsError(XlsErrorCode::BadRecord, "BOF record too short");
  const std::uint16_t version = U16(r.data.data());
  if (version != kBiff8Version) {
    char text[48];
    std::snprintf(text, sizeof text, "BOF of version 0x%04X, not BIFF8", static_cast<unsigned>(version));
    throw XlsError(XlsErrorCode::OldFormat, text);
  }
  if (U16(r.data.data() + 2) != expected_type) {
    throw XlsError(XlsErrorCode::BadRecord, "unexpected substream type at offset " + std::to_string(r.offset));
  }
}

void CheckSheetPosition(std::span<const std::uint8_t> stream, std::uint32_t position) {
  if (position >= stream.size()) {
    throw XlsError(XlsErrorCode::Truncated, "a sheet lies past the end of the Workbook stream");
  }
  if (RecordAt(stream, position).id != id::kBof) {
    throw XlsError(XlsErrorCode::BadRecord, "no BOF record at sheet position " + std::to_string(position));
  }
}

double RkValue(std::uint32_t rk) {
  double v;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 0x01) ? v / 100.0 : v;
}

void Utf8Builder::Put(std::uint32_t cp) {
  if (cp < 0x80) {
    out_.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out_.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out_.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void Utf8Builder::Unit(std::uint16_t u) {
  if (high_ != 0) {
    const std::uint16_t high = high_;
    high_ = 0;
    if (u >= 0xDC00 && u <= 0xDFFF) {
      Put(0x10000 + ((static_cast<std::uint32_t>(high) - 0xD800) << 10) + (u - 0xDC00));
      return;
    }
    Put(0xFFFD);
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    high_ = u;
  } else if (u >= 0xDC00 && u <= 0xDFFF) {
    Put(0xFFFD);
  } else {
    Put(u);
  }
}

void Utf8Builder::Latin1(const std::uint8_t* p, std::size_t n) {
  if (high_ != 0) {
    high_ = 0;
    Put(0xFFFD);
  }
  const std::size_t start = out_.size();
  out_.resize(start + 2 * n);
  char* w = out_.data() + start;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) {
      *w++ = static_cast<char>(p[i]);
    } else {
      *w++ = static_cast<char>(0xC0 | (p[i] >> 6));
      *w++ = static_cast<char>(0x80 | (p[i] & 0x3F));
    }
  }
  out_.resize(static_cast<std::size_t>(w - out_.data()));
}

void Utf8Builder::Utf16(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  // Characters of the Basic Multilingual Plane outside the surrogates take a fast path of at most
  // three bytes each; anything else goes through Unit.
  while (i < n) {
    if (high_ != 0) {
      Unit(U16(p + 2 * i++));
      continue;
    }
    const std::size_t start = out_.size();
    out_.resize(start + 3 * (n - i));
    char* w = out_.data() + start;
    for (; i < n; ++i) {
      const std::uint16_t u = U16(p + 2 * i);
      if (u < 0x80) {
        *w++ = static_cast<char>(u);
      } else if (u < 0x800) {
        *w++ = static_cast<char>(0xC0 | (u >> 6));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
      } else if (u < 0xD800 || u > 0xDFFF) {
        *w++ = static_cast<char>(0xE0 | (u >> 12));
        *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (u & 0x3F));
      } else {
        break;
      }
    }
    out_.resize(static_cast<std::size_t>(w - out_.data()));
    if (i < n) Unit(U16(p + 2 * i++));
  }
}

void Utf8Builder::Finish() {
  if (high_ != 0) {
    high_ = 0;
    Put(0xFFFD);
  }
}

bool ReadUnicodeString(std::span<const std::uint8_t> data, std::size_t pos, int len_bytes, std::string& out) {
  const std::size_t size = data.size();
  if (pos > size || size - pos < static_cast<std::size_t>(len_bytes)) return false;
  const std::size_t cch = len_bytes == 1 ? data[pos] : U16(data.data() + pos);
  pos += static_cast<std::size_t>(len_bytes);
  out.clear();
  if (cch == 0) return true;  // some writers leave out the flags byte of an empty string
  if (pos >= size) return false;
  const std::uint8_t flags = data[pos++];
  if (flags & 0x08) pos += 2;  // rich-text run count
  if (flags & 0x04) pos += 4;  // phonetic data size
  const std::size_t bytes = (flags & 0x01) ? 2 * cch : cch;
  if (pos > size || size - pos < bytes) return false;
  out.reserve(bytes);
  Utf8Builder b(out);
  if (flags & 0x01) {
    b.Utf16(data.data() + pos, cch);
  } else {
    b.Latin1(data.data() + pos, cch);
  }
  b.Finish();
  return true;
}

bool IsDateFormatString(std::string_view f) {
  // Drop quoted text, the character after \ _ * and the punctuation that shows in any format.
  std::string s;
  s.reserve(f.size());
  int state = 0;  // 0 plain, 1 inside quotes, 2 the escaped character
  for (std::size_t i = 0; i < f.size();) {
    const auto c = static_cast<unsigned char>(f[i]);
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (len > f.size() - i) len = f.size() - i;
    if (state == 1) {
      if (c == '"') state = 0;
    } else if (state == 2) {
      state = 0;
    } else if (c == '"') {
      state = 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      state = 2;
    } else if (std::string_view("$-+/(): ").find(static_cast<char>(c)) == std::string_view::npos) {
      s.append(f.substr(i, len));
    }
    i += len;
  }
  // Bracketed parts are colours, conditions, locales or elapsed-time markers.
  std::size_t date = 0, digits = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '[') {
      const std::size_t close = s.find(']', i);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    switch (c) {
      case 'y': case 'm': case 'd': case 'h': case 's':
      case 'Y': case 'M': case 'D': case 'H': case 'S':
        ++date;
        break;
      case '0': case '#': case '?':
        ++digits;
        break;
      default:
        break;
    }
  }
  return date > digits;
}

bool IsBuiltInDateFormat(std::uint16_t i) {
  return (i >= 14 && i <= 22) || (i >= 27 && i <= 36) || (i >= 45 && i <= 47) || (i >= 50 && i <= 58) ||
         (i >= 71 && i <= 81);
}

}  // namespace velumin::xls::biff
