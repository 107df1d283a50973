// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/query/query_support.h"

#include <cctype>
#include <filesystem>

#include "core/conversions.h"
#include "core/encoding.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/file/whole_file.h"
#include "workbook/source/workbook_data_source.h"

namespace velumin::query {

namespace fs = std::filesystem;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsWordByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

std::string FirstWord(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (IsBlank(s[i]) || s[i] == '(')) ++i;
  std::string word;
  while (i < s.size() && IsWordByte(s[i])) word += Lower(s[i++]);
  return word;
}

std::string Utf8(const Text& text) { return TextToUtf8(text); }

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string Quoted(std::string_view s) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about chained concatenation at -O3.
  std::string out = "\"";
  out += s;
  out += '"';
  return out;
}

std::string XlsErrorText(const xls::XlsError& e, Say say) {
  const char* what = "";
  switch (e.code()) {
    case xls::XlsErrorCode::Empty:
      what = say("the file is empty", "文件是空的");
      break;
    case xls::XlsErrorCode::NotCompoundFile:
      what = say("not an Excel 97-2003 workbook (.xls); perhaps an .xlsx or a CSV file renamed .xls",
                 "不是 Excel 97-2003 工作簿（.xls），可能是改了扩展名的 .xlsx 或 CSV 文件");
      break;
    case xls::XlsErrorCode::Truncated:
      what = say("the file is cut short", "文件不完整（被截断）");
      break;
    case xls::XlsErrorCode::Corrupt:
      what = say("the file is damaged", "文件已损坏");
      break;
    case xls::XlsErrorCode::NoWorkbookStream:
      what = say("the file holds no workbook", "文件中没有工作簿");
      break;
    case xls::XlsErrorCode::OldFormat:
      what = say("the workbook is in the format of Excel 95 or older; save it as Excel 97-2003",
                 "工作簿是 Excel 95 或更早的格式，请另存为 Excel 97-2003 格式");
      break;
    case xls::XlsErrorCode::Encrypted:
      what = say("the workbook is protected with a password", "工作簿设有密码保护");
      break;
    case xls::XlsErrorCode::BadRecord:
      what = say("the workbook's contents are damaged", "工作簿的内容已损坏");
      break;
    case xls::XlsErrorCode::NoSheet:
      what = say("the workbook has no sheet named sheet1", "工作簿中没有名为 sheet1 的工作表");
      break;
    case xls::XlsErrorCode::Unsupported:
      what = say("the workbook has a structure this program cannot handle", "工作簿的结构本程序无法处理");
      break;
    case xls::XlsErrorCode::Io:
      what = say("the file cannot be read", "无法读取文件");
      break;
    case xls::XlsErrorCode::Busy:
      what = say("another program is saving the workbook", "另一个程序正在保存工作簿");
      break;
  }
  std::string detail = e.what();
  return detail.empty() ? what : std::string(what) + " (" + detail + ")";
}

fs::path FsPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

xls::WorkbookModel ReadModel(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(FsPath(path), ec);
  if (ec || !fs::exists(status)) throw xls::XlsError(xls::XlsErrorCode::Io, "no such file: " + path);
  if (!fs::is_regular_file(status)) throw xls::XlsError(xls::XlsErrorCode::Io, "not a file: " + path);
  auto file = xls::CompoundFile::Parse(xls::ReadWholeFile(FsPath(path)));
  if (!file.HasStream("Workbook")) {
    if (file.HasStream("Book")) throw xls::XlsError(xls::XlsErrorCode::OldFormat, "a BIFF5 \"Book\" stream");
    throw xls::XlsError(xls::XlsErrorCode::NoWorkbookStream, "");
  }
  return xls::ReadWorkbookStream(file.ReadStream("Workbook"));
}

const xls::Sheet* FindSheet1(const xls::WorkbookModel& model) {
  for (const auto& sheet : model.sheets)
    if (sheet.is_worksheet && EqualsIgnoringAsciiCase(sheet.name, "sheet1")) return &sheet;
  return nullptr;
}

std::vector<std::string> SheetNames(const xls::WorkbookModel& model) {
  std::vector<std::string> names;
  for (const auto& sheet : model.sheets) names.push_back(sheet.name);
  return names;
}

const SheetColumn* FindColumn(const SheetLayout& layout, std::string_view name) {
  for (const auto& column : layout.columns)
    if (column.name == name) return &column;
  return nullptr;
}

OpenResult OpenSource(const std::string& path) {
  OpenResult r;
  r.source = MakeWorkbookDataSource();
  if (!r.source->OpenWorkbook(ConnectionStringFor(Utf8ToText(path)))) {
    r.failure = Utf8(r.source->LastError());
    r.kind = r.source->LastOpenFailure();
    if (r.failure.empty()) r.failure.push_back('?');  // not = "?": GCC 12 warns falsely (-Wrestrict) at -O3
  }
  return r;
}

std::optional<std::int64_t> CountRows(DataSource& source, const Text& count_statement) {
  RecordSetHandle h = source.Query(count_statement);
  if (h == 0) return std::nullopt;
  auto n = ValueToInteger(source.ReadField(h, 1));
  source.CloseRecordSet(h);
  if (!n) return std::nullopt;
  return *n;
}

bool PrintRecordSet(DataSource& source, RecordSetHandle h, std::int64_t rows, std::ostream& out) {
  std::vector<std::string> names;
  for (const Text& name : source.ColumnNames(h)) names.push_back(Utf8(name));
  if (names.empty()) return false;
  out << Join(names, "\t") << '\n';
  for (std::int64_t r = 0; r < rows; ++r) {
    std::vector<std::string> fields;
    for (size_t c = 0; c < names.size(); ++c)
      fields.push_back(Utf8(ValueToText(source.ReadField(h, static_cast<int>(c + 1)))));
    out << Join(fields, "\t") << '\n';
    source.MoveNext(h);
  }
  return true;
}

std::string TrimStatement(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == ';')) s.remove_suffix(1);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return std::string(s);
}

}  // namespace velumin::query
