// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Why the sheet's table refused a statement. The table says only what happened; the words the user
// reads are chosen by whoever shows it.
#include <cstdint>
#include <string>
#include <utility>

namespace velumin {

enum class TableErrorCode {
  None,
  EmptyStatement,      // nothing but blanks, comments and semicolons
  NotAllowed,          // the authorizer refused: anything but reading and updating [sheet1$]
  SeveralStatements,   // more than one statement in one call
  NotSelect,           // Select was given something else
  NotUpdate,           // CheckUpdate or Update was given something else
  TooManyRows,         // a result past the row limit
  Sqlite,              // SQLite's own refusal; `detail` is its message
  NotANumber,          // a text written into numeric `column`; `detail` is the text
  BadValue,            // a value `column` cannot hold (a blob)
  FormulaCell,         // an update of a formula cell in `column` on sheet row `row` (1-based)
};

struct TableError {
  TableError() = default;
  TableError(TableErrorCode c, std::string column_name = {}, std::string detail_text = {}, std::int64_t sheet_row = 0)
      : code(c), column(std::move(column_name)), detail(std::move(detail_text)), row(sheet_row) {}

  TableErrorCode code = TableErrorCode::None;
  std::string column;  // UTF-8
  std::string detail;  // UTF-8
  std::int64_t row = 0;
};

}  // namespace velumin
