// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Pieces of the BIFF8 format shared by the reader, the patcher and its check: the record header walk,
// RK numbers, string decoding and the date-format test.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "workbook/biff/record_ids.h"
#include "workbook/bytes/little_endian.h"
#include "workbook/xls_error.h"

namespace velumin::xls::biff {

inline constexpr std::uint16_t kBiff8Version = 0x0600;
inline constexpr std::uint16_t kBofGlobals = 0x0005;
inline constexpr std::uint16_t kBofWorksheet = 0x0010;
inline constexpr std::uint32_t kColumnLimit = 256;

using le::F64;
using le::PutU16;
using le::PutU32;
using le::U16;
using le::U32;

struct Record {
  std::uint16_t id = 0;
  std::size_t offset = 0;              // stream offset of the 4-byte header
  std::span<const std::uint8_t> data;  // the record's data, inside the stream
  std::size_t end() const { return offset + 4 + data.size(); }
};

[[noreturn]] void RecordCutOff(std::size_t pos, bool in_header);

// The bytes of every record handed out so far (headers included): the work of the walks over
// streams, which tests hold to a multiple of a stream's size. Relaxed loads and stores, not an
// atomic add: the count costs nothing measurable and is exact on one thread.
inline std::atomic<std::uint64_t> record_bytes_walked{0};
inline void CountRecordBytes(std::size_t n) {
  record_bytes_walked.store(record_bytes_walked.load(std::memory_order_relaxed) + n,
                            std::memory_order_relaxed);
}

// Record bytes one walk reads, added to the count once as the walk ends, however it ends: a count
// in shared memory at every record slowed the whole patch of a 3,000-row sheet by about 15 %.
struct RecordBytesTally {
  std::size_t n = 0;
  ~RecordBytesTally() { CountRecordBytes(n); }
};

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
  CountRecordBytes(4 + length);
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
