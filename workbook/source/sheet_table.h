// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The sheet as an in-memory SQLite table "sheet1$" (rowid = 1-based sheet row, so a plain scan gives
// sheet order; numeric columns REAL, text columns TEXT; the empty text stored as NULL): loaded once,
// its statements prepared and cached, selects read out, updates run in a savepoint. Statements arrive
// as UTF-8 and pass the statement guard. No file is touched here: an update's changed cells go to the
// caller's writer.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "workbook/biff/biff_patch.h"
#include "workbook/biff/workbook_model.h"
#include "workbook/engine_errors.h"
#include "workbook/source/record_set.h"
#include "workbook/source/serial_lookup.h"
#include "workbook/source/sheet_layout.h"
#include "workbook/source/statement_guard.h"
#include "workbook/source/update_capture.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velumin {

class SheetTable {
 public:
  // Receives the changed cells of an update, in sheet order, and saves them. Throws to refuse; the
  // table then keeps its old values.
  using CellWriter = std::function<void(std::span<const xls::CellEdit> edits)>;

  // Loads the sheet. Throws std::runtime_error when SQLite cannot hold it.
  explicit SheetTable(const xls::Sheet& sheet);
  ~SheetTable();
  SheetTable(const SheetTable&) = delete;
  SheetTable& operator=(const SheetTable&) = delete;

  const SheetLayout& layout() const { return layout_; }

  // A single select, its rows read out. nullopt with `error` when it is rejected.
  std::optional<RecordSet> Select(std::string_view sql, TableError& error);

  // True when `sql` is a single update of the sheet that the table would run; nothing runs.
  bool CheckUpdate(std::string_view sql, TableError& error);

  // Runs a single update. The changed cells go to `write` before the change is kept; when `write`
  // throws, the table is rolled back and the exception passes on. A change the sheet cannot take
  // (a formula cell, a text in a numeric column) is refused: false with `error`, nothing changed.
  // `rows_matched` receives the number of rows the statement touched.
  bool Update(std::string_view sql, const CellWriter& write, TableError& error, int* rows_matched = nullptr);

 private:
  enum class Kind { Select, Update, Other };
  struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    Kind kind = Kind::Other;
    std::shared_ptr<const ResultColumns> columns;
  };

  Prepared* Prepare(std::string_view sql, TableError& error);
  sqlite3_stmt* PrepareInternal(const std::string& sql);
  void ExecInternal(const std::string& sql);
  std::shared_ptr<const ResultColumns> DescribeColumns(sqlite3_stmt* stmt) const;
  bool ReadRows(sqlite3_stmt* stmt, RecordSet& into, TableError& error);
  std::optional<RecordSet> TryKeyLookup(std::string_view sql);
  void Load(const xls::Sheet& sheet);
  void InsertRows(const xls::Sheet& sheet, const std::string& insert, const std::string& params);
  void Release();

  SheetLayout layout_;
  StatementGuard guard_{layout_};
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, Prepared> cache_;
  sqlite3_stmt* row_by_rowid_ = nullptr;
  std::shared_ptr<const ResultColumns> all_columns_;
  std::unique_ptr<SerialLookup> lookup_;
  UpdateCapture capture_;
};

}  // namespace velumin
