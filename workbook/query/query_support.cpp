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
#include "workbook/source/word_sheet.h"
#include "workbook/source/workbook_data_source.h"

namespace velumin::query {

namespace fs = std::filesystem;

// Tests the same six characters that isspace accepts in the C locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Lowers ASCII letters only, so the UTF-8 bytes of a Chinese name pass unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsWordByte(char c) {
  // The cast to unsigned char keeps isalnum's argument in range for bytes above 0x7F.
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

std::string FirstWord(std::string_view s) {
  // Both blanks and '(' are skipped, so "  (SELECT * ..." gives "select". A statement that starts
  // with any other symbol gives an empty word.
  size_t i = 0;
  while (i < s.size() && (IsBlank(s[i]) || s[i] == '(')) ++i;
  std::string word;
  while (i < s.size() && IsWordByte(s[i])) word += Lower(s[i++]);
  return word;
}

std::string Utf8(const Text& text) { return TextToUtf8(text); }

// Given 25 cases, the first 20 are added, then one MoreCases sentence whose detail row holds the
// remaining count, 5.
void AddCases(std::vector<std::string>& problems, const std::vector<std::string>& cases, Say say) {
  constexpr size_t kListedCases = 20;
  for (size_t i = 0; i < cases.size() && i < kListedCases; ++i) problems.push_back(cases[i]);
  if (cases.size() > kListedCases) {
    ProblemDetail more;
    more.row = static_cast<std::int64_t>(cases.size() - kListedCases);
    problems.push_back(say(ProblemSentence(WorkbookProblem::MoreCases, more)));
  }
}

std::string XlsErrorText(const xls::XlsError& e, Say say) {
  const ErrorWording wording = XlsErrorWording(e.code());
  if (say.language == Language::Chinese) {
    // The engine's own detail is English: only a detail in the user's words is shown, and for a
    // file that cannot be read or written it says more than the wording's list of likely causes.
    std::string what(wording.chinese);
    if (e.chinese_detail().empty()) return what;
    // For Io, the Chinese detail replaces the wording. For any other code, the wording is kept and
    // the detail follows in full-width brackets.
    return e.code() == xls::XlsErrorCode::Io ? e.chinese_detail() : what + "（" + e.chinese_detail() + "）";
  }
  std::string what(wording.english);
  const std::string detail = e.what();
  // The English text adds e.what() in brackets unless it is empty.
  return detail.empty() ? what : what + " (" + detail + ")";
}

fs::path FsPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

xls::WorkbookModel ReadModel(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(FsPath(path), ec);
  // A missing path, a status error and anything that is not a regular file all become Io errors in
  // both languages, so a folder never reaches ReadWholeFile.
  if (ec || !fs::exists(status))
    throw xls::XlsError(xls::XlsErrorCode::Io, "no such file: " + path, "文件不存在：" + path);
  if (!fs::is_regular_file(status))
    throw xls::XlsError(xls::XlsErrorCode::Io, "not a file: " + path, "不是文件：" + path);
  const auto file = xls::CompoundFile::Parse(xls::ReadWholeFile(FsPath(path)));
  std::vector<std::uint8_t> copy;
  return xls::ReadWorkbookStream(WorkbookStream(file, copy));
}

const xls::Sheet* FindSheet1(const xls::WorkbookModel& model) {
  const std::optional<std::size_t> sheet = FindWordSheet(model);
  // Returns nullptr when FindWordSheet finds no sheet.
  return sheet ? &model.sheets[*sheet] : nullptr;
}

std::vector<std::string> SheetNames(const xls::WorkbookModel& model) {
  std::vector<std::string> names;
  for (const auto& sheet : model.sheets) names.push_back(sheet.name);
  return names;
}

OpenResult OpenSource(const std::string& path) {
  OpenResult r;
  r.source = MakeWorkbookDataSource();
  if (!r.source->OpenWorkbook(ConnectionStringFor(Utf8ToText(path)))) {
    // Callers tell success only by failure being empty, so a failed open with no message still
    // gets the text "?" below.
    r.failure = Utf8(r.source->LastError());
    r.kind = r.source->LastOpenFailure();
    if (r.failure.empty()) r.failure.push_back('?');  // not = "?": GCC 12 warns falsely (-Wrestrict) at -O3
  }
  return r;
}

std::optional<std::int64_t> CountRows(DataSource& source, const Text& count_statement) {
  RecordSetHandle h = source.Query(count_statement);
  if (h == 0) return std::nullopt;
  // The count is the first field of the current row. The record set is closed before the value is
  // checked, so a non-integer answer does not leave it open.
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
  // The loop runs exactly rows times with no end-of-data test, so rows must come from a count.
  // Fields are numbered from 1.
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
