// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An update's changes as the cell edits the file's patcher takes: each changed value read as the cell
// its column holds (a number or a text; the empty text clears the cell), formula cells refused.
#include <span>
#include <vector>

#include "workbook/biff/biff_patch.h"
#include "workbook/engine_errors.h"
#include "workbook/source/sheet_layout.h"
#include "workbook/source/statement_guard.h"
#include "workbook/source/update_capture.h"

struct sqlite3;

namespace velumin {

struct CellEdits {
  std::vector<xls::CellEdit> edits;  // in the order SQLite made the changes
  std::vector<bool> columns;         // per layout column: whether an edit touches it
};

// The edits of `changes`, made in `db`'s table [sheet1$] laid out as `layout`. A value stored in
// another form than its cell's (the empty text, a number-like text in a numeric column) is rewritten
// in the table as the cell's. False with `error` when a change cannot be saved: a text in a numeric
// column, a value no cell holds, a formula cell. Throws std::runtime_error when the rewrite cannot be
// prepared.
bool MakeCellEdits(sqlite3* db, StatementGuard& guard, const SheetLayout& layout,
                   std::span<const UpdateCapture::Change> changes, CellEdits& out, TableError& error);

}  // namespace velumin
