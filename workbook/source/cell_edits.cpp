// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/cell_edits.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "workbook/source/statement_lexer.h"

namespace velumin {

// Changes are handled in the order given, and the first one that cannot be saved returns false at
// once, leaving `out` with the edits made so far.
bool MakeCellEdits(sqlite3* db, StatementGuard& guard, const SheetLayout& layout,
                   std::span<const UpdateCapture::Change> changes, CellEdits& out, TableError& error) {
  // `out` is emptied first so that a reused CellEdits holds only this call's edits; `columns` gets
  // one flag per layout column.
  out.edits.clear();
  out.columns.assign(layout.columns.size(), false);
  sqlite3_stmt* rewrite = nullptr;
  int rewrite_column = -1;
  // The prepared statement is kept while the changes stay in one column and is prepared anew only
  // when the column changes: changes in columns 2, 2, 3 prepare it twice.
  auto rewrite_value = [&](const UpdateCapture::Change& change, const Normal& n) {
    StatementGuard::Trusted trusted(guard);
    if (rewrite_column != change.column) {
      sqlite3_finalize(rewrite);
      rewrite = nullptr;
      const std::string sql = "UPDATE " + QuoteName(kSheetTable) + " SET " +
                              QuoteName(layout.columns[static_cast<size_t>(change.column)].name) +
                              " = ? WHERE rowid = ?";
      if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                             &rewrite, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
      }
      rewrite_column = change.column;
    }
    if (n.kind == Normal::Number)
      sqlite3_bind_double(rewrite, 1, n.number);
    else if (n.kind == Normal::Text)
      sqlite3_bind_text(rewrite, 1, n.text.data(), static_cast<int>(n.text.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_null(rewrite, 1);
    sqlite3_bind_int64(rewrite, 2, change.rowid);
    const int step = sqlite3_step(rewrite);
    // The result of the step is kept before the reset, and the reset frees the statement for the
    // next change's bindings.
    sqlite3_reset(rewrite);
    return step == SQLITE_DONE;
  };
  // The guard holds a reference to `rewrite`, so it finalizes whichever statement is current when
  // the function returns or throws; finalizing a null pointer does nothing in SQLite.
  struct FinalizeRewrite {
    sqlite3_stmt*& s;
    ~FinalizeRewrite() { sqlite3_finalize(s); }
  } finalize_rewrite{rewrite};

  for (const UpdateCapture::Change& change : changes) {
    const SheetColumn& column = layout.columns[static_cast<size_t>(change.column)];
    const Normal before = Normalise(change.old_value.get(), column.numeric);
    const Normal after = Normalise(change.new_value.get(), column.numeric);
    // A text that is not a number reports the text itself, while any other value that is not
    // usable reports no value.
    if (after.kind == Normal::Bad) {
      if (sqlite3_value_type(change.new_value.get()) == SQLITE_TEXT) {
        error = {TableErrorCode::NotANumber, column.name, after.text, 0};
      } else {
        error = {TableErrorCode::BadValue, column.name, {}, 0};
      }
      return false;
    }
    // The empty text is stored as NULL, a number-like text in a numeric column as its number.
    if (NeedsRewrite(change.new_value.get(), after) && !rewrite_value(change, after)) {
      error = {TableErrorCode::Sqlite, {}, sqlite3_errmsg(db), 0};
      return false;
    }
    // An unchanged value makes no edit even after a rewrite: for example, writing '' over an empty
    // cell.
    if (after == before) continue;
    // Rowids count from 1 and sheet rows from 0, so rowid 3 is sheet row 2.
    const auto row = static_cast<std::uint16_t>(change.rowid - 1);
    // Formula cells are refused only when the value really changes, so an update that leaves a
    // formula cell's value as it was still passes.
    if (layout.IsFormula(row, column.sheet_col)) {
      error = {TableErrorCode::FormulaCell, column.name, {}, change.rowid};
      return false;
    }
    xls::CellEdit edit;
    edit.row = row;
    edit.col = column.sheet_col;
    if (after.kind == Normal::Null) {
      edit.kind = xls::CellEdit::Kind::Clear;
    } else if (after.kind == Normal::Number) {
      edit.kind = xls::CellEdit::Kind::Number;
      edit.number = after.number;
    } else {
      edit.kind = xls::CellEdit::Kind::Text;
      edit.text = after.text;
    }
    out.edits.push_back(std::move(edit));
    // The flag tells the caller which layout columns now have edits.
    out.columns[static_cast<size_t>(change.column)] = true;
  }
  return true;
}

}  // namespace velumin
