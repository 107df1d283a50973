// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What velumin-query's commands share: exit codes, the two languages of its messages, the workbook
// read as the engine reads it, and the program's own data source opened as the window opens it.
// Everything printed is UTF-8.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversions.h"
#include "core/data_source.h"
#include "workbook/biff/workbook_model.h"
#include "workbook/engine_errors.h"
#include "workbook/query/query_tool.h"
#include "workbook/source/sheet_layout.h"
#include "workbook/source/word_sheet.h"
#include "workbook/xls_error.h"

namespace velumin::query {

inline constexpr int kOk = 0;
inline constexpr int kProblems = 1;  // statement rejected, workbook has problems, file refused
inline constexpr int kUnusable = 2;  // workbook or CSV unreadable, or a wrong command line

// Picks the English or the Chinese wording of a message.
struct Say {
  Language language;
  const char* operator()(const char* english, const char* chinese) const {
    return language == Language::Chinese ? chinese : english;
  }
  const std::string& operator()(const Sentence& sentence) const {
    return language == Language::Chinese ? sentence.chinese : sentence.english;
  }
};

bool IsBlank(char c);
char Lower(char c);
// Bytes that may be part of an SQL word; UTF-8 lead and continuation bytes count (Chinese names).
bool IsWordByte(char c);
// The first word of a statement, lower-case ASCII, after blanks and opening parentheses.
std::string FirstWord(std::string_view s);
// The statement without blanks around it and semicolons after it.
std::string TrimStatement(std::string_view s);

std::string Utf8(const Text& text);

// Names up to 20 cases of one kind of problem, then how many more there are.
void AddCases(std::vector<std::string>& problems, const std::vector<std::string>& cases, Say say);

// Why a workbook is unusable, in the user's language (the program's own wording,
// workbook/engine_errors.h), with the engine's detail in brackets.
std::string XlsErrorText(const xls::XlsError& e, Say say);

// Paths arrive as UTF-8; built from a narrow string, a path on Windows would go through the ANSI
// code page and lose every character outside it.
std::filesystem::path FsPath(const std::string& utf8);

// The workbook as the program reads it: its stream and its sheets. Throws XlsError.
xls::WorkbookModel ReadModel(const std::string& path);
// The sheet [sheet1$] names, found as the program finds it; nullptr when there is none.
const xls::Sheet* FindSheet1(const xls::WorkbookModel& model);
std::vector<std::string> SheetNames(const xls::WorkbookModel& model);

// The program's own data source, opened with the window's connection string.
struct OpenResult {
  std::unique_ptr<DataSource> source;
  std::string failure;  // UTF-8; empty when open
  OpenFailure kind = OpenFailure::None;
};

OpenResult OpenSource(const std::string& path);
// The single integer a count statement answers, or nullopt when it is rejected.
std::optional<std::int64_t> CountRows(DataSource& source, const Text& count_statement);
// A select's output: its column names, then `rows` rows, tab-separated, each value as ValueToText
// writes it. False when the data source gives no column names.
bool PrintRecordSet(DataSource& source, RecordSetHandle h, std::int64_t rows, std::ostream& out);

// The commands; each returns the exit status.
int List(const std::string& path, Say say, std::ostream& out, std::ostream& err);
int Check(const std::string& path, Say say, std::ostream& out);
int Statement(const std::string& path, const std::string& statement, Say say, std::ostream& out,
              std::ostream& err);
int FromCsv(const std::string& csv, const std::string& workbook, Say say, std::ostream& out,
            std::ostream& err);
int CopyMarks(const std::string& old_path, const std::string& new_path, Say say, std::ostream& out,
              std::ostream& err);

}  // namespace velumin::query
