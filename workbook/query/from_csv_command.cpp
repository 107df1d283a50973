// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query --from-csv CSV WORKBOOK: a new workbook from a CSV word list, in UTF-8 or GB18030,
// refused while its serials would mislead the drill.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>

#include "workbook/file/whole_file.h"
#include "workbook/query/query_support.h"
#include "workbook/writer/csv_import.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::query {

namespace fs = std::filesystem;

namespace {

std::string LineText(std::size_t line, Say say) {
  return say("line ", "第 ") + std::to_string(line) + say("", " 行");
}

// Why the CSV file cannot be taken, naming the line where there is one.
std::string CsvErrorText(const xls::CsvError& e, Say say) {
  using xls::CsvErrorKind;
  const std::string at = e.line() ? LineText(e.line(), say) + say(": ", "：") : std::string();
  switch (e.kind()) {
    case CsvErrorKind::Empty:
      return say("the file is empty; its first line must name the columns.",
                 "文件是空的，第一行应当是列名。");
    case CsvErrorKind::InvalidUtf8:
      return at + say("the file starts as UTF-8 but this line is not UTF-8; save it again as \"CSV UTF-8\".",
                      "文件开头标明是 UTF-8 编码，但这一行不是 UTF-8；请重新另存为“CSV UTF-8（逗号分隔）”。");
    case CsvErrorKind::Utf16:
      return say(
          "the file is UTF-16 text (\"Unicode text\"), not CSV; save it as \"CSV (comma delimited)\" or "
          "\"CSV UTF-8\".",
          "文件是 UTF-16 编码的文本（“Unicode 文本”），不是 CSV；请另存为“CSV（逗号分隔）”或“CSV "
          "UTF-8（逗号分隔）”。");
    case CsvErrorKind::UnknownEncoding:
      return at + say("neither UTF-8 nor GB18030/GBK; save the file as \"CSV UTF-8\".",
                      "既不是 UTF-8 也不是 GB18030/GBK 编码，无法读取；请另存为“CSV UTF-8（逗号分隔）”。");
    case CsvErrorKind::MixedEncoding:
      return at + say("not UTF-8, but ", "不是 UTF-8 编码，而") + LineText(e.other_line(), say) +
             say(" is: the file mixes two encodings and would be garbled; save it again as \"CSV UTF-8\".",
                 "是 UTF-8 编码：文件混用了两种编码，读出来会是乱码；请重新另存为“CSV UTF-8（逗号分隔）”。");
    case CsvErrorKind::AmbiguousEncoding:
      return at +
             say("these bytes read as UTF-8 and as GB18030/GBK alike, and nothing tells which is meant; save "
                 "the file as \"CSV UTF-8\".",
                 "这些字节按 UTF-8 和 GB18030/GBK 都能读，却无法判断是哪一种；请另存为“CSV "
                 "UTF-8（逗号分隔）”。");
    case CsvErrorKind::UnterminatedQuote:
      return at + say("a field opened with a double quote is never closed.",
                      "以双引号开头的字段没有结束的双引号。");
    case CsvErrorKind::TextAfterQuote:
      return at + say("text after the closing quote of a field.", "字段的结束双引号后面还有文字。");
    case CsvErrorKind::TooManyRows:
      return at + say("more than 65536 rows, more than a sheet holds.", "超过 65536 行，工作表放不下。");
    case CsvErrorKind::TooManyColumns:
      return at + say("more than 256 fields, more than a sheet holds.", "超过 256 个字段，工作表放不下。");
    case CsvErrorKind::TextTooLong:
      return at + say("a field is longer than a cell holds (32767 characters).",
                      "有一个字段超过了单元格的上限（32767 个字符）。");
    // Io leaves the switch so that it shares the fallback sentence below with any kind the switch
    // does not list.
    case CsvErrorKind::Io:
      break;
  }
  return say("the file cannot be read (missing, a folder, or no permission).",
             "无法读取文件（文件不存在、是文件夹，或没有读取权限）。");
}

// Names the encoding the reader chose, for the success message. Only the byte-order-mark form is
// translated; GB18030 and plain UTF-8 read the same in both languages, and Utf8 or any unlisted
// value gives "UTF-8".
const char* EncodingName(xls::CsvEncoding encoding, Say say) {
  switch (encoding) {
    case xls::CsvEncoding::Utf8WithBom:
      return say("UTF-8 with a byte-order mark", "带 BOM 的 UTF-8");
    case xls::CsvEncoding::Gb18030:
      return "GB18030";
    case xls::CsvEncoding::Utf8:
      break;
  }
  return "UTF-8";
}

// The drill finds a word by its serial: a serial on two rows shows one word twice and never the
// other, and a row without a whole-number serial is never shown. Each such row, named.
std::vector<std::string> SerialMistakes(const xls::CsvList& list, Say say) {
  const auto& rows = list.sheet.rows;
  // With no rows there is no header to search, so no serial mistakes are reported.
  if (rows.empty()) return {};
  const auto& header = rows.front();
  // A header cell matches only when it holds text equal to the required serial column's name; a
  // numeric header cell never matches.
  const auto is_serial = [&](const xls::WriterCell& cell) {
    const std::string* name = std::get_if<std::string>(&cell);
    return name && *name == Required(WordColumn::Serial).name;
  };
  const auto column = std::find_if(header.begin(), header.end(), is_serial);
  // Returning no mistakes lets a CSV without the serial column be written as it is.
  if (column == header.end()) return {};  // --check names a missing column
  const auto c = static_cast<std::size_t>(column - header.begin());

  std::vector<std::string> not_whole;
  // lines_of gathers the CSV line of every row that carries each serial. The map sorts by serial,
  // so order keeps the sequence in which serials were first seen, for the report.
  std::map<std::int64_t, std::vector<std::size_t>> lines_of;
  std::vector<std::int64_t> order;
  // Row 0 is the header, so data starts at 1. list.row_lines[r] gives the CSV line of sheet row r,
  // and every message uses it rather than r.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // all_of is true for a row with no cells, so such a row counts as blank and is skipped as
    // well.
    const bool blank = std::all_of(row.begin(), row.end(), [](const xls::WriterCell& cell) {
      return std::holds_alternative<std::monostate>(cell);
    });
    if (blank) continue;  // an empty line holds no word
    const std::string at = LineText(list.row_lines[r], say) + say(": ", "：");
    // A row shorter than the header has no serial cell; it is given an empty cell and reported
    // below as an empty 序号.
    const xls::WriterCell cell = c < row.size() ? row[c] : xls::WriterCell{};
    if (const double* n = std::get_if<double>(&cell)) {
      // A numeric cell is keyed by the integer part of its value, so 3.0 keys as 3.
      const auto serial = static_cast<std::int64_t>(*n);
      auto& lines = lines_of[serial];
      // Only the first row with a given serial appends it to order, so each serial is reported at
      // most once, however many rows share it.
      if (lines.empty()) order.push_back(serial);
      lines.push_back(list.row_lines[r]);
    } else if (const std::string* text = std::get_if<std::string>(&cell)) {
      not_whole.push_back(at + "序号 " + Quoted(*text) +
                          say(" is not a whole number (digits only).", " 不是整数（只能写数字）。"));
    } else {
      // Any other cell alternative, such as the empty monostate, is reported as an empty 序号.
      not_whole.push_back(at + say("序号 is empty.", "序号 是空的。"));
    }
  }
  std::vector<std::string> twice;
  for (const std::int64_t serial : order) {
    const auto& lines = lines_of[serial];
    if (lines.size() < 2) continue;
    std::vector<std::string> numbers;
    for (std::size_t line : lines) numbers.push_back(std::to_string(line));
    twice.push_back("序号 " + std::to_string(serial) +
                    say(" is on more than one line: ", " 出现在多行：第 ") + Join(numbers, say(", ", "、")) +
                    say(".", " 行。"));
  }
  // Serials that are not whole numbers are listed before duplicates. AddCases caps each kind at 20
  // entries plus one line counting the rest, so each kind adds at most 21 lines.
  std::vector<std::string> mistakes;
  AddCases(mistakes, not_whole, say);
  AddCases(mistakes, twice, say);
  return mistakes;
}

}  // namespace

// The checks run in order: the target name, the CSV path, the parse, the serials, the conversion,
// and then the write. Every failure before the write returns before anything is written. An
// existing target, serial mistakes and write failures return kProblems; an unusable CSV returns
// kUnusable.
int FromCsv(const std::string& csv, const std::string& workbook, Say say, std::ostream& out,
            std::ostream& err) {
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling symbolic link at the target counts as
  // existing and is left alone. An error while reading the status gives a status that does not
  // exist.
  if (fs::exists(fs::symlink_status(FsPath(workbook), ec))) {
    err << workbook
        << say(" already exists; it is not overwritten. Choose a new file name.",
               " 已存在，不会被覆盖。请换一个文件名。")
        << '\n';
    return kProblems;
  }
  const fs::file_status status = fs::status(FsPath(csv), ec);
  // status follows links. After an error the status type is not a directory, so the message below
  // then says there is no such file.
  if (ec || !fs::exists(status) || fs::is_directory(status)) {
    err << say("Cannot use ", "无法使用 ") << csv << say(": ", "：")
        << (fs::is_directory(status) ? say("it is a folder, not a file.", "这是一个文件夹，不是文件。")
                                     : say("there is no such file.", "文件不存在。"))
        << '\n';
    return kUnusable;
  }
  xls::CsvList list;
  try {
    // ReadCsvList reports a file it cannot take by throwing CsvError, which is the only exception
    // caught here.
    list = xls::ReadCsvList(FsPath(csv));
  } catch (const xls::CsvError& e) {
    err << say("Cannot use ", "无法使用 ") << csv << say(": ", "：") << CsvErrorText(e, say) << '\n';
    return kUnusable;
  }
  // Serial mistakes print as "- " lines followed by one summary. The file is refused with
  // kProblems, not kUnusable, because the CSV itself was read.
  if (const auto mistakes = SerialMistakes(list, say); !mistakes.empty()) {
    for (const auto& m : mistakes) err << "- " << m << '\n';
    err << say("Nothing written: correct ", "未生成工作簿：请先改正 ") << csv
        << say(" first (every word needs its own whole-number 序号).", "（每个词都要有自己的整数序号）。")
        << '\n';
    return kProblems;
  }
  xls::WriterSheet& sheet = list.sheet;
  // The sheet is named sheet1 because the listing queries [sheet1$].
  sheet.name = "sheet1";
  std::vector<std::uint8_t> bytes;
  try {
    bytes = xls::WriteXls({sheet});
  } catch (const std::invalid_argument& e) {
    err << say("Cannot make a workbook of ", "无法用 ") << csv << say(": ", " 生成工作簿：")
        << say(e.what(), "内容超出了 Excel 97-2003 工作簿的限制。") << '\n';
    return kUnusable;
  }
  try {
    xls::WriteNewFile(FsPath(workbook), bytes);
  } catch (const xls::XlsError& e) {
    err << say("Cannot write ", "无法写入 ") << workbook << say(": ", "：")
        << (say.language == Language::Chinese && !e.chinese_detail().empty() ? e.chinese_detail() + "。"
                                                                             : XlsErrorText(e, say))
        << '\n';
    return kProblems;
  }
  size_t columns = 0;
  // Rows can differ in length, so the column count is the widest row, header included.
  for (const auto& row : sheet.rows) columns = std::max(columns, row.size());
  // The header is not a data row: a header plus 120 words reports 120 rows.
  size_t data_rows = sheet.rows.empty() ? 0 : sheet.rows.size() - 1;
  out << say("Made ", "已生成 ") << workbook << say(": sheet1 with ", "：sheet1 有 ") << data_rows
      << say(" rows and ", " 行数据、") << columns << say(" columns (the CSV read as ", " 列（CSV 按 ")
      << EncodingName(list.encoding, say) << say(").", " 编码读取）。") << '\n';
  return kOk;
}

}  // namespace velumin::query
