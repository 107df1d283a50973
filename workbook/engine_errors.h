// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Every sentence the engine says to the user, looked up by its error code, beside the codes the
// engine's parts return: the file's (xls_error.h), the sheet table's, the update's and the data
// sources' own. Both data sources and the ODBC path take their words from here, and so does
// velumin-query for a file it cannot read and for --check's problems; its list and statement
// commands, --from-csv and --copy-marks keep their own sentences beside the command. Text results
// are GB18030 with their full stop; ErrorWording is UTF-8, English and Chinese, without one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "workbook/xls_error.h"

namespace velumin {

// Why the sheet's table refused a statement. The table says only what happened.
enum class TableErrorCode {
  None,
  EmptyStatement,     // nothing but blanks, comments and semicolons
  NotAllowed,         // the authorizer refused: anything but reading and updating [sheet1$]
  SeveralStatements,  // more than one statement in one call
  NotSelect,          // Select was given something else
  NotUpdate,          // CheckUpdate or Update was given something else
  TooManyRows,        // a result past the row limit
  Sqlite,             // SQLite's own refusal; `detail` is its message
  NotANumber,         // a text written into numeric `column`; `detail` is the text
  BadValue,           // a value `column` cannot hold (a blob)
  FormulaCell,        // an update of a formula cell in `column` on sheet row `row` (1-based)
};

struct TableError {
  TableError() = default;
  TableError(TableErrorCode c, std::string column_name = {}, std::string detail_text = {},
             std::int64_t sheet_row = 0)
      : code(c), column(std::move(column_name)), detail(std::move(detail_text)), row(sheet_row) {}

  TableErrorCode code = TableErrorCode::None;
  std::string column;  // UTF-8
  std::string detail;  // UTF-8
  std::int64_t row = 0;
};

// The step at which an update of the workbook stopped, and why.
struct UpdateFailure {
  enum class Step {
    Turn,   // no turn on the workbook
    Read,   // the workbook changed elsewhere and cannot be read again
    Apply,  // the table refused the statement: `statement` says why
    Save,   // the cells could not be patched, checked or saved
  };
  Step step = Step::Apply;
  TableError statement;
  std::optional<xls::XlsErrorCode> file;  // the file's own refusal, when it was one
  bool out_of_memory = false;
};

// The data sources' own refusals, before any statement reaches the sheet.
enum class SourceError {
  EmptyStatement,    // the statement text is empty
  NotOpen,           // no workbook is open
  ReadOnly,          // an update on a read-only connection
  NoPath,            // the connection string names no workbook (DBQ)
  OutOfMemory,       // the workbook does not fit in memory
  Unreadable,        // the workbook cannot be read, for no reason the engine knows
  OdbcNoRecordSet,   // the ODBC driver ran a query but returned no rows
  OdbcNotConnected,  // the ODBC path has no open connection
};

// Why a workbook is unusable, in plain words, without a closing full stop. UTF-8.
struct ErrorWording {
  std::string_view english;
  std::string_view chinese;
};
ErrorWording XlsErrorWording(xls::XlsErrorCode code);
// The Chinese sentence as the window shows it (GB18030), full stop included.
Text XlsErrorText(xls::XlsErrorCode code);

// SQLite's English message as a plain-Chinese sentence: a no such column, table or function names it;
// a syntax error names where; anything unforeseen keeps SQLite's own message in brackets.
Text TranslateSqliteError(const std::string& message);
Text TableErrorText(const TableError& error);
Text UpdateFailureText(const UpdateFailure& failure);
Text SourceErrorText(SourceError error);
// The ODBC path's sentences around the driver's own diagnostics (GB18030).
Text OdbcOpenFailedText(const Text& diagnostics);
// The named driver failed and said nothing.
Text OdbcDriverFailedText(const Text& driver);
Text OdbcCannotRunText(const Text& diagnostics);
Text OdbcRejectedText(const Text& diagnostics);

// What velumin-query --check finds wrong in a workbook the engine can read. UTF-8, in both languages,
// each sentence whole.
struct Sentence {
  std::string english;
  std::string chinese;
};
enum class WorkbookProblem {
  NoWordSheet,     // `names`: the sheets there are
  MissingColumn,   // `name`
  NotNumbers,      // `name` is read as text
  NotText,         // `name` is read as numbers
  RepeatedSerial,  // `name`: the serial; `names`: its sheet rows
  BadFlag,         // `row`, `name`: the serial (may be empty), `value`: what the flag cell holds
  // The row problems below name the sheet row `row` and its serial `name` (may be empty) too.
  BlankRow,          // nothing in any column
  NoSerial,          // `value`: what the 序号 cell holds, not a number (empty: nothing)
  SerialNotWhole,    // a serial the drill reads as another
  NoLesson,          // `value`: what the 所属课文 cell holds, not a number (empty: nothing)
  LessonOutOfRange,  // `value`: the lesson number as the sheet shows it
  BadCategory,       // `value`: what the 词语分类 cell holds (empty: nothing)
  NoPrompt,          // `names`: the prompt's columns, all empty
  MoreCases,         // `row`: how many more cases of one kind
  CannotOpen,        // `value`: why
  CannotCount,       // `value`: why
};
struct ProblemDetail {
  std::string name;
  std::string value;
  std::vector<std::string> names;
  std::int64_t row = 0;
};
Sentence ProblemSentence(WorkbookProblem problem, const ProblemDetail& detail);
// A column the sheet does not have, by its number (1-based).
Sentence ColumnByNumber(int number);

}  // namespace velumin
