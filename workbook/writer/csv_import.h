// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Turns a user's CSV word list (header row first) into the sheet sheet1 of a fresh workbook:
// RFC 4180 quoting, CRLF or LF line ends. The file is UTF-8, with or without a byte-order mark, or
// GB18030 (which covers GBK, what Chinese spreadsheet programs save "CSV" in): valid UTF-8 is
// UTF-8; anything else must read as GB18030 on every line, and a file that mixes lines of UTF-8
// text with lines that are not UTF-8 is refused rather than guessed, as is one without a byte-order
// mark whose only non-ASCII bytes read as two-byte UTF-8 and as GB18030 alike (学 in GBK is the
// bytes of Cyrillic ѧ in UTF-8). In data rows a
// field that is a whole number (optional minus, digits only, within +-2^53) becomes a number cell,
// an empty field an empty cell, anything else a text cell. Header cells are always text, and so is
// the column headed 易忘词库 (the forgotten-words flag must stay a text column).
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/writer/xls_writer.h"

namespace velumin::xls {

enum class CsvErrorKind {
  Empty,              // no header row at all
  InvalidUtf8,        // bytes that are not UTF-8 after a UTF-8 byte-order mark
  Utf16,              // a UTF-16 file (Excel's "Unicode text"), not a CSV it can take
  UnknownEncoding,    // bytes that are neither UTF-8 nor GB18030
  MixedEncoding,      // lines of UTF-8 text and lines that are not UTF-8 in one file
  AmbiguousEncoding,  // valid UTF-8 and valid GB18030 alike, with no character that settles it
  UnterminatedQuote,  // a quoted field runs to the end of the file
  TextAfterQuote,     // "abc"x : something other than , or a line end after a closing quote
  TooManyRows,        // more than 65536 lines
  TooManyColumns,     // more than 256 fields in a line
  TextTooLong,        // a field longer than a cell holds (32767 UTF-16 units)
  Io,                 // the file cannot be read
};

class CsvError : public std::runtime_error {
 public:
  // `line` is 1-based (0 when it does not apply); what() names it, in English. For MixedEncoding
  // `line` is the first line that is not UTF-8 and `other_line` the first line of UTF-8 text.
  CsvError(CsvErrorKind kind, std::size_t line, const std::string& message, std::size_t other_line = 0)
      : std::runtime_error(message), kind_(kind), line_(line), other_line_(other_line) {}
  CsvErrorKind kind() const { return kind_; }
  std::size_t line() const { return line_; }
  std::size_t other_line() const { return other_line_; }

 private:
  CsvErrorKind kind_;
  std::size_t line_;
  std::size_t other_line_;
};

enum class CsvEncoding { Utf8, Utf8WithBom, Gb18030 };

struct CsvList {
  WriterSheet sheet;
  std::vector<std::size_t> row_lines;  // the CSV line each row of the sheet starts on
  CsvEncoding encoding = CsvEncoding::Utf8;
};

// Throws CsvError.
CsvList ParseCsvList(std::string_view bytes);
CsvList ReadCsvList(const std::filesystem::path& path);
inline WriterSheet ParseCsv(std::string_view bytes) { return ParseCsvList(bytes).sheet; }
inline WriterSheet ReadCsvFile(const std::filesystem::path& path) { return ReadCsvList(path).sheet; }

}  // namespace velumin::xls
