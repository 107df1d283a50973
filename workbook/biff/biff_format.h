#pragma once
// Pieces of the BIFF8 format shared by the reader and the patcher: record ids, little-endian access,
// the record header walk, RK numbers, string decoding and the date-format test.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "workbook/xls_error.h"

namespace velumin::xls::biff {

namespace id {
inline constexpr std::uint16_t kFormula = 0x0006;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kDateMode = 0x0022;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kDefColWidth = 0x0055;
inline constexpr std::uint16_t kColInfo = 0x007D;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kMulBlank = 0x00BE;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kDbCell = 0x00D7;
inline constexpr std::uint16_t kXf = 0x00E0;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kExtSst = 0x00FF;
inline constexpr std::uint16_t kDimensions = 0x0200;
inline constexpr std::uint16_t kBlank = 0x0201;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kBoolErr = 0x0205;
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kRow = 0x0208;
inline constexpr std::uint16_t kIndex = 0x020B;
inline constexpr std::uint16_t kArray = 0x0221;
inline constexpr std::uint16_t kDefaultRowHeight = 0x0225;
inline constexpr std::uint16_t kTable = 0x0236;
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kFormat = 0x041E;
inline constexpr std::uint16_t kShrFmla = 0x04BC;
inline constexpr std::uint16_t kBof = 0x0809;
// BOF ids of BIFF2, BIFF3 and BIFF4.
inline constexpr std::uint16_t kBof2 = 0x0009;
inline constexpr std::uint16_t kBof3 = 0x0209;
inline constexpr std::uint16_t kBof4 = 0x0409;
}  // namespace id

inline constexpr std::uint16_t kBiff8Version = 0x0600;
inline constexpr std::uint16_t kBofGlobals = 0x0005;
inline constexpr std::uint16_t kBofWorksheet = 0x0010;
inline constexpr std::size_t kMaxRecordData = 8224;
inline constexpr std::uint32_t kColumnLimit = 256;

inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline double F64(const std::uint8_t* p) {
  std::uint64_t bits = static_cast<std::uint64_t>(U32(p)) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Record {
  std::uint16_t id = 0;
  std::size_t offset = 0;               // stream offset of the 4-byte header
  std::span<const std::uint8_t> data;  // the record's data, inside the stream
  std::size_t end() const { return offset + 4 + data.size(); }
};

[[noreturn]] void RecordCutOff(std::size_t pos, bool in_header);

// The record whose header starts at pos (pos < stream size). Throws BadRecord when the header or
// the data run past the end of the stream. Inline: every walk over a stream calls it per record.
inline Record RecordAt(std::span<const std::uint8_t> stream, std::size_t pos) {
  if (pos > stream.size() || stream.size() - pos < 4) RecordCutOff(pos, true);
  const std::uint8_t* p = stream.data() + pos;
  Record r;
  r.id = U16(p);
  r.offset = pos;
  const std::size_t length = U16(p + 2);
  if (stream.size() - pos - 4 < length) RecordCutOff(pos, false);
  r.data = stream.subspan(pos + 4, length);
  return r;
}

// Checks a substream's BOF: BIFF8 and of the expected type (kBofGlobals, kBofWorksheet). Throws
// OldFormat for a BOF of BIFF5 or older, BadRecord for anything else that is not that BOF.
void CheckBof(const Record& bof, std::uint16_t expected_type);

// Every sheet's position must lie inside the stream (else Truncated: the file was cut short) and
// hold a BOF record (else BadRecord), whatever the sheet's type.
void CheckSheetPosition(std::span<const std::uint8_t> stream, std::uint32_t position);

// The value of an RK number: a 30-bit integer or the top 30 bits of a double, optionally / 100.
double RkValue(std::uint32_t rk);

// Appends UTF-16 code units as UTF-8; a surrogate pair may arrive in two calls. Unpaired
// surrogates become U+FFFD.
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

// An XLUnicodeString held whole inside one record (cell records, FORMAT, BOUNDSHEET): a character
// count of len_bytes (1 or 2) bytes, a flags byte (absent when the count is 0), the optional
// rich-run count and phonetic size (skipped), the characters. Returns false when it does not fit.
bool ReadUnicodeString(std::span<const std::uint8_t> data, std::size_t pos, int len_bytes, std::string& out);

// Whether a number format string shows a date or time: y, m, d, h or s outside quoted text,
// escaped characters and [bracketed] parts, outnumbering the digit placeholders 0 # ?.
bool IsDateFormatString(std::string_view utf8);
// Built-in format codes that are dates or times when the file defines no FORMAT record for them
// (14-22 and 45-47 everywhere; 27-36 and 50-58 in Chinese, Japanese and Korean Excel; 71-81 in Thai).
bool IsBuiltInDateFormat(std::uint16_t format_index);

}  // namespace velumin::xls::biff
