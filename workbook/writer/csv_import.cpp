// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/writer/csv_import.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/encoding.h"
#include "core/gb18030.h"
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
    if ((c & 0xC0) != 0x80) ++n;  // one unit per scalar value
    if ((c & 0xF8) == 0xF0) ++n;  // and a second for those beyond the BMP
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

std::size_t LineAt(std::string_view in, std::size_t offset) {
  return 1 + static_cast<std::size_t>(
                 std::count(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Characters of three or four bytes in valid UTF-8.
std::size_t WideCharacters(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xF0) >= 0xE0; }));
}

// Offset of the first byte that does not start a GB18030 character; nullopt when all do.
std::optional<std::size_t> FirstInvalidGb18030(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const gb18030::Decoded d = gb18030::DecodeOne(s.substr(i));
    if (d.length == 0) return i;
    i += static_cast<std::size_t>(d.length);
  }
  return std::nullopt;
}

// The file's text as UTF-8. GB18030 never uses the byte of a line end inside a character, so a
// line means the same in either encoding.
std::string ToUtf8(std::string_view in, CsvEncoding& encoding) {
  if (in.substr(0, 3) == "\xEF\xBB\xBF") {
    in.remove_prefix(3);
    if (auto bad = FirstInvalidUtf8(in))
      Fail(CsvErrorKind::InvalidUtf8, LineAt(in, *bad), "not valid UTF-8 after a UTF-8 byte-order mark");
    encoding = CsvEncoding::Utf8WithBom;
    return std::string(in);
  }
  if (in.substr(0, 2) == "\xFF\xFE" || in.substr(0, 2) == "\xFE\xFF")
    Fail(CsvErrorKind::Utf16, 1, "a UTF-16 text file, not a CSV file");
  if (!FirstInvalidUtf8(in)) {
    // Kana and Chinese take three bytes in UTF-8: without any, GBK may be what these bytes are.
    if (!IsAscii(in) && WideCharacters(in) == 0 && !FirstInvalidGb18030(in)) {
      const auto first =
          std::find_if(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      Fail(CsvErrorKind::AmbiguousEncoding, LineAt(in, static_cast<std::size_t>(first - in.begin())),
           "UTF-8 or GB18030 alike");
    }
    encoding = CsvEncoding::Utf8;
    return std::string(in);
  }
  // Not UTF-8: then GB18030, line by line, and no line of UTF-8 text beside it (a file pieced
  // together from both would be half garbled whichever way it was read). A few GB18030 bytes can
  // happen to be valid UTF-8 as well; two characters from U+0800 up (kana, Chinese, full-width
  // signs), or bytes that are not GB18030, make a line UTF-8 text.
  std::size_t first_utf8 = 0, first_other = 0;
  std::size_t line = 1;
  for (std::size_t start = 0; start < in.size(); ++line) {
    std::size_t end = in.find('\n', start);
    if (end == std::string_view::npos) end = in.size();
    const std::string_view text = in.substr(start, end - start);
    if (!IsAscii(text)) {
      const bool gb18030 = !FirstInvalidGb18030(text);
      if (FirstInvalidUtf8(text)) {
        if (!gb18030) Fail(CsvErrorKind::UnknownEncoding, line, "neither UTF-8 nor GB18030");
        if (!first_other) first_other = line;
      } else if ((WideCharacters(text) >= 2 || !gb18030) && !first_utf8) {
        first_utf8 = line;
      }
    }
    start = end + 1;
  }
  if (first_utf8)
    throw CsvError(CsvErrorKind::MixedEncoding, first_other,
                   "CSV line " + std::to_string(first_other) + ": not UTF-8, but line " +
                       std::to_string(first_utf8) + " is",
                   first_utf8);
  encoding = CsvEncoding::Gb18030;
  return TextToUtf8(in);
}

}  // namespace

CsvList ParseCsvList(std::string_view bytes) {
  CsvList list;
  const std::string text = ToUtf8(bytes, list.encoding);
  std::string_view in = text;
  if (in.empty()) throw CsvError(CsvErrorKind::Empty, 0, "the CSV is empty: it needs a header row");

  WriterSheet& sheet = list.sheet;
  sheet.name = "sheet1";
  std::size_t pos = 0;
  std::size_t line = 1;
  std::size_t flag_column = kMaxColumns;  // none
  const auto at_line_end = [&] {
    return in[pos] == '\n' || (in[pos] == '\r' && pos + 1 < in.size() && in[pos + 1] == '\n');
  };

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
          if (pos == in.size())
            Fail(CsvErrorKind::UnterminatedQuote, quote_line, "a quoted field is never closed");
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
    list.row_lines.push_back(record_line);
  }
  return list;
}

CsvList ReadCsvList(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw CsvError(CsvErrorKind::Io, 0, path.string() + " is a folder");
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const XlsError& e) {
    throw CsvError(CsvErrorKind::Io, 0, e.what());
  }
  return ParseCsvList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace velumin::xls
