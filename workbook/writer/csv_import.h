// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Turns a user's UTF-8 CSV word list (header row first) into the sheet sheet1 of a fresh workbook:
// RFC 4180 quoting, CRLF or LF line ends, a leading UTF-8 byte-order mark skipped. In data rows a
// field that is a whole number (optional minus, digits only, within +-2^53) becomes a number cell,
// an empty field an empty cell, anything else a text cell. Header cells are always text, and so is
// the column headed 易忘词库 (the forgotten-words flag must stay a text column).
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "workbook/writer/xls_writer.h"

namespace velumin::xls {

enum class CsvErrorKind {
  Empty,              // no header row at all
  InvalidUtf8,        // bytes that are not UTF-8
  UnterminatedQuote,  // a quoted field runs to the end of the file
  TextAfterQuote,     // "abc"x : something other than , or a line end after a closing quote
  TooManyRows,        // more than 65536 lines
  TooManyColumns,     // more than 256 fields in a line
  TextTooLong,        // a field longer than a cell holds (32767 UTF-16 units)
  Io,                 // the file cannot be read
};

class CsvError : public std::runtime_error {
 public:
  // `line` is 1-based (0 when it does not apply); what() names it.
  CsvError(CsvErrorKind kind, std::size_t line, const std::string& message)
      : std::runtime_error(message), kind_(kind), line_(line) {}
  CsvErrorKind kind() const { return kind_; }
  std::size_t line() const { return line_; }

 private:
  CsvErrorKind kind_;
  std::size_t line_;
};

// Throws CsvError.
WriterSheet ParseCsv(std::string_view utf8);
WriterSheet ReadCsvFile(const std::filesystem::path& path);

}  // namespace velumin::xls
