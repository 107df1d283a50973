// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/writer/csv_import.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/unicode.h"
#include "workbook/file/whole_file.h"

namespace velumin::xls {
namespace {

constexpr std::size_t kMaxRows = 65536;
constexpr std::size_t kMaxColumns = 256;
constexpr std::size_t kMaxTextUnits = 32767;

[[noreturn]] void Fail(CsvErrorKind kind, std::size_t line, const std::string& what) {
  throw CsvError(kind, line, "CSV line " + std::to_string(line) + ": " + what);
}

std::size_t Utf16Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;     // one unit per scalar value
    if ((c & 0xF8) == 0xF0) ++n;     // and a second for those beyond the BMP
  }
  return n;
}

// A whole number as Excel can hold it exactly: optional minus, digits only, |n| <= 2^53.
std::optional<double> WholeNumber(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 40) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > (std::uint64_t{1} << 53)) return std::nullopt;
  }
  const auto d = static_cast<double>(value);
  return negative && value != 0 ? -d : d;
}

// The program compares the forgotten-words flag with the text '1', and a number cell in a text
// column reads as nothing: that column keeps its "1" as text.
constexpr std::string_view kFlagColumn = "易忘词库";

WriterCell ToCell(std::string&& field, bool text_only) {
  if (field.empty()) return std::monostate{};
  if (!text_only) {
    if (auto n = WholeNumber(field)) return *n;
  }
  return std::move(field);
}

}  // namespace

WriterSheet ParseCsv(std::string_view in) {
  if (in.substr(0, 3) == "\xEF\xBB\xBF") in.remove_prefix(3);
  if (auto bad = FirstInvalidUtf8(in)) {
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(in.begin(), in.begin() + *bad, '\n'));
    Fail(CsvErrorKind::InvalidUtf8, line, "not valid UTF-8 (save the file as UTF-8)");
  }
  if (in.empty()) throw CsvError(CsvErrorKind::Empty, 0, "the CSV is empty: it needs a header row");

  WriterSheet sheet;
  sheet.name = "sheet1";
  std::size_t pos = 0;
  std::size_t line = 1;
  std::size_t flag_column = kMaxColumns;  // none
  const auto at_line_end = [&] { return in[pos] == '\n' || (in[pos] == '\r' && pos + 1 < in.size() && in[pos + 1] == '\n'); };

  while (pos < in.size()) {
    const std::size_t record_line = line;
    if (sheet.rows.size() == kMaxRows) Fail(CsvErrorKind::TooManyRows, record_line, "more than 65536 rows");
    std::vector<WriterCell> row;
    while (true) {
      std::string field;
      if (pos < in.size() && in[pos] == '"') {
        const std::size_t quote_line = line;
        ++pos;
        while (true) {
          if (pos == in.size()) Fail(CsvErrorKind::UnterminatedQuote, quote_line, "a quoted field is never closed");
          const char c = in[pos];
          if (c == '"') {
            if (pos + 1 < in.size() && in[pos + 1] == '"') {
              field += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          if (c == '\r' && pos + 1 < in.size() && in[pos + 1] == '\n') {
            field += '\n';  // a line break inside a cell is LF, as Excel keeps it
            pos += 2;
            ++line;
            continue;
          }
          if (c == '\n') ++line;
          field += c;
          ++pos;
        }
        if (pos < in.size() && in[pos] != ',' && !at_line_end())
          Fail(CsvErrorKind::TextAfterQuote, line, "text after the closing quote of a field");
      } else {
        const std::size_t start = pos;
        while (pos < in.size() && in[pos] != ',' && !at_line_end()) ++pos;
        field.assign(in.substr(start, pos - start));
      }
      if (Utf16Length(field) > kMaxTextUnits)
        Fail(CsvErrorKind::TextTooLong, line, "a field is longer than 32767 characters");
      if (row.size() == kMaxColumns) Fail(CsvErrorKind::TooManyColumns, line, "more than 256 fields");
      const bool header = sheet.rows.empty();
      if (header && field == kFlagColumn) flag_column = row.size();
      row.push_back(ToCell(std::move(field), header || row.size() == flag_column));

      if (pos == in.size()) break;
      if (in[pos] == ',') {
        ++pos;
        continue;
      }
      pos += in[pos] == '\r' ? 2 : 1;
      ++line;
      break;
    }
    sheet.rows.push_back(std::move(row));
  }
  return sheet;
}

WriterSheet ReadCsvFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw CsvError(CsvErrorKind::Io, 0, path.string() + " is a folder");
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const XlsError& e) {
    throw CsvError(CsvErrorKind::Io, 0, e.what());
  }
  return ParseCsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace velumin::xls
