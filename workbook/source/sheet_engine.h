// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The sheet as an in-memory SQLite table "sheet1$" (rowid = 1-based sheet row, so a plain scan gives
// sheet order; numeric columns REAL, text columns TEXT; the empty text stored as NULL). Statements
// arrive as UTF-8; an authorizer lets them read and update that table and nothing else.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text.h"
#include "workbook/biff/biff_patch.h"
#include "workbook/biff/workbook_model.h"
#include "workbook/source/record_set.h"
#include "workbook/source/sheet_layout.h"
#include "workbook/source/update_capture.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace velumin {

class SheetEngine {
 public:
  // Receives the changed cells of an update, in sheet order, and saves them. Throws to refuse; the
  // table then keeps its old values.
  using CellWriter = std::function<void(std::span<const xls::CellEdit> edits)>;

  // Loads the sheet. Throws std::runtime_error when SQLite cannot hold it.
  explicit SheetEngine(const xls::Sheet& sheet);
  ~SheetEngine();
  SheetEngine(const SheetEngine&) = delete;
  SheetEngine& operator=(const SheetEngine&) = delete;

  const SheetLayout& layout() const { return layout_; }

  // A single select, its rows read out. nullopt with `error` (plain Chinese) when it is rejected.
  std::optional<RecordSet> Select(std::string_view sql, Text& error);

  // True when `sql` is a single update of the sheet that the engine would run; nothing runs.
  bool CheckUpdate(std::string_view sql, Text& error);

  // Runs a single update. The changed cells go to `write` before the change is kept; when `write`
  // throws, the table is rolled back and the exception passes on. A change the sheet cannot take
  // (a formula cell, a text in a numeric column) is refused: false with `error`, nothing changed.
  // `rows_matched` receives the number of rows the statement touched.
  bool Update(std::string_view sql, const CellWriter& write, Text& error, int* rows_matched = nullptr);

 private:
  enum class Kind { Select, Update, Other };
  struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    Kind kind = Kind::Other;
    std::shared_ptr<const ResultColumns> columns;
  };
  class InternalScope;

  Prepared* Prepare(std::string_view sql, Text& error);
  sqlite3_stmt* PrepareInternal(const std::string& sql);
  void ExecInternal(const std::string& sql);
  std::shared_ptr<const ResultColumns> DescribeColumns(sqlite3_stmt* stmt) const;
  bool ReadRows(sqlite3_stmt* stmt, RecordSet& into, Text& error);
  std::optional<RecordSet> TryKeyLookup(std::string_view sql);
  const std::unordered_map<double, std::vector<std::int64_t>>& KeyIndex(size_t column);
  void Load(const xls::Sheet& sheet);
  void InsertRows(const xls::Sheet& sheet, const std::string& insert, const std::string& params);
  void Release();

  static int Authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
  static int Progress(void* self);
  // Starts the guard of one user statement: a budget of steps and a deadline.
  void StartGuard();

  SheetLayout layout_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, Prepared> cache_;
  sqlite3_stmt* row_by_rowid_ = nullptr;
  std::shared_ptr<const ResultColumns> all_columns_;
  // Serial-number lookups: per numeric column, value -> rowids in sheet order; built on first use,
  // dropped when an update changes that column.
  std::vector<std::unique_ptr<std::unordered_map<double, std::vector<std::int64_t>>>> key_index_;

  // Authorizer state while a user statement is prepared.
  bool internal_ = false;
  bool saw_update_ = false;
  bool denied_ = false;
  // Update bookkeeping.
  UpdateCapture capture_;
  long progress_calls_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace velumin
