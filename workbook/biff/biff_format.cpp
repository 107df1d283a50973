// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/biff_format.h"

#include <cstdio>

#include "core/unicode.h"

namespace velumin::xls::biff {

// Always throws. in_header tells apart a header that is itself cut short from a body that runs
// past the stream.
void RecordCutOff(std::size_t pos, bool in_header) {
  if (in_header)
    throw XlsError(XlsErrorCode::BadRecord, "record header cut off at offset " + std::to_string(pos));
  throw XlsError(XlsErrorCode::BadRecord,
                 "record at offset " + std::to_string(pos) + " is longer than the stream");
}

void CheckBof(const Record& r, std::uint16_t expected_type) {
  // Old BOF ids are checked first, so an old workbook reports OldFormat rather than a missing BOF.
  if (r.id == id::kBof2 || r.id == id::kBof3 || r.id == id::kBof4) {
    throw XlsError(XlsErrorCode::OldFormat, "BIFF2-4 workbook");
  }
  if (r.id != id::kBof)
    throw XlsError(XlsErrorCode::BadRecord, "no BOF record at offset " + std::to_string(r.offset));
  // The version sits at byte 0 and the substream type at byte 2.
  if (r.data.size() < 4) throw XlsError(XlsErrorCode::BadRecord, "BOF record too short");
  const std::uint16_t version = U16(r.data.data());
  if (version != kBiff8Version) {
    char text[48];
    std::snprintf(text, sizeof text, "BOF of version 0x%04X, not BIFF8", static_cast<unsigned>(version));
    throw XlsError(XlsErrorCode::OldFormat, text);
  }
  if (U16(r.data.data() + 2) != expected_type) {
    throw XlsError(XlsErrorCode::BadRecord,
                   "unexpected substream type at offset " + std::to_string(r.offset));
  }
}

// The position must lie inside the stream and land on a BOF record.
void CheckSheetPosition(std::span<const std::uint8_t> stream, std::uint32_t position) {
  if (position >= stream.size()) {
    throw XlsError(XlsErrorCode::Truncated, "a sheet lies past the end of the Workbook stream");
  }
  if (RecordAt(stream, position).id != id::kBof) {
    throw XlsError(XlsErrorCode::BadRecord, "no BOF record at sheet position " + std::to_string(position));
  }
}

// If bit 1 is set, the upper 30 bits hold a signed integer, and the arithmetic shift keeps its
// sign. Otherwise they are the top 30 bits of a double whose low 34 bits are zero. Bit 0 set means
// divide by 100. For example, 0x0B is integer 2 divided by 100, giving 0.02.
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

bool ReadUnicodeString(std::span<const std::uint8_t> data, std::size_t pos, int len_bytes, std::string& out) {
  const std::size_t size = data.size();
  // pos is checked against size first, so size - pos cannot wrap.
  if (pos > size || size - pos < static_cast<std::size_t>(len_bytes)) return false;
  // The count is in characters, not bytes.
  const std::size_t cch = len_bytes == 1 ? data[pos] : U16(data.data() + pos);
  pos += static_cast<std::size_t>(len_bytes);
  out.clear();
  if (cch == 0) return true;  // some writers leave out the flags byte of an empty string
  if (pos >= size) return false;
  const std::uint8_t flags = data[pos++];
  // Only these count fields, which come before the characters, are skipped; nothing after the
  // characters is read.
  if (flags & 0x08) pos += 2;  // rich-text run count
  if (flags & 0x04) pos += 4;  // phonetic data size
  // Flag bit 0 means 16-bit characters, so 5 characters take 10 bytes.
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

// Counts date letters against digit placeholders outside brackets. For example, "yyyy-mm-dd" gives
// 8 to 0 and is a date, "0.00" gives 0 to 3 and is not, and "[h]:mm" gives 2 to 0 and is a date.
bool IsDateFormatString(std::string_view f) {
  // Drop quoted text, the character after \ _ * and the punctuation that shows in any format.
  std::string s;
  s.reserve(f.size());
  int state = 0;  // 0 plain, 1 inside quotes, 2 the escaped character
  for (std::size_t i = 0; i < f.size();) {
    const auto c = static_cast<unsigned char>(f[i]);
    // The UTF-8 lead byte gives the sequence length, so multibyte characters are copied whole. The
    // length is clamped at the end of the string.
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
    // A '[' with no closing ']' is counted as a plain character.
    if (c == '[') {
      const std::size_t close = s.find(']', i);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    switch (c) {
      case 'y':
      case 'm':
      case 'd':
      case 'h':
      case 's':
      case 'Y':
      case 'M':
      case 'D':
      case 'H':
      case 'S':
        ++date;
        break;
      case '0':
      case '#':
      case '?':
        ++digits;
        break;
      default:
        break;
    }
  }
  // A tie, including an empty format, is not a date.
  return date > digits;
}

// Any index outside these ranges returns false.
bool IsBuiltInDateFormat(std::uint16_t i) {
  return (i >= 14 && i <= 22) || (i >= 27 && i <= 36) || (i >= 45 && i <= 47) || (i >= 50 && i <= 58) ||
         (i >= 71 && i <= 81);
}

}  // namespace velumin::xls::biff
