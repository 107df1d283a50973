// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sheet_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/encoding.h"
#include "workbook/source/cell_edits.h"
#include "workbook/source/statement_lexer.h"

namespace velumin {
namespace {

constexpr size_t kCacheLimit = 64;
constexpr size_t kRowLimit = 1'000'000;  // a sheet holds 65536 rows; more means a runaway join

std::string_view View(const unsigned char* data, int size) {
  return {reinterpret_cast<const char*>(data), static_cast<size_t>(size)};
}

}  // namespace

SheetTable::SheetTable(const xls::Sheet& sheet) {
  try {
    Load(sheet);
  } catch (...) {
    Release();
    throw;
  }
}

SheetTable::~SheetTable() { Release(); }

void SheetTable::Release() {
  for (auto& [text, p] : cache_) sqlite3_finalize(p.stmt);
  cache_.clear();
  sqlite3_finalize(row_by_rowid_);
  row_by_rowid_ = nullptr;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

void SheetTable::ExecInternal(const std::string& sql) {
  StatementGuard::Trusted trusted(guard_);
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string what = message != nullptr ? message : "sqlite error";
    sqlite3_free(message);
    throw std::runtime_error(what);
  }
}

sqlite3_stmt* SheetTable::PrepareInternal(const std::string& sql) {
  StatementGuard::Trusted trusted(guard_);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                         nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db_));
  }
  return stmt;
}

void SheetTable::Load(const xls::Sheet& sheet) {
  if (!sqlite3_compileoption_used("ENABLE_PREUPDATE_HOOK")) {
    throw std::runtime_error("SQLite is built without the pre-update hook");
  }
  // Memory statistics cost a lock per allocation and nothing here reads them. Only possible before
  // SQLite's first use in the process; later it is refused and harmless.
  static const int memstatus_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)memstatus_off;
  layout_ = LayoutSheet(sheet);
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot open an in-memory database");
  }
  // Nothing outside the sheet: no extensions, no attached files, no schema tricks.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 16 * 1024 * 1024);
  guard_.InstallAuthorizer(db_);

  // Our statements find a row by `rowid`, its sheet row. No column shadows that name: the layout
  // never gives a column any of the row id's names.
  // The load is one transaction of a fresh table: nothing to roll back, so no journal.
  ExecInternal("PRAGMA journal_mode=OFF");
  ExecInternal("BEGIN");
  std::string create = std::string("CREATE TABLE ") + QuoteName(kSheetTable) + "(";
  std::string insert = std::string("INSERT INTO ") + QuoteName(kSheetTable) + "(";
  std::string params;
  if (layout_.columns.empty()) {
    create += "\"F1\" TEXT";  // an empty sheet still answers count(*) with 0
  }
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about chained concatenation.
  for (size_t c = 0; c < layout_.columns.size(); ++c) {
    const SheetColumn& col = layout_.columns[c];
    if (c > 0) {
      create += ", ";
      insert += ", ";
      params += ",";
    }
    create += QuoteName(col.name);
    create += col.numeric ? " REAL" : " TEXT";
    insert += QuoteName(col.name);
    params += "?";
  }
  ExecInternal(create + ")");
  if (!layout_.columns.empty() && layout_.data_rows() > 0) InsertRows(sheet, insert, params);
  ExecInternal("COMMIT");
  ExecInternal("PRAGMA journal_mode=MEMORY");  // updates run in a savepoint from now on
  // Only user statements need these; the load goes faster without.
  capture_.Install(db_, kSheetTable);
  guard_.InstallProgressLimit(db_);

  row_by_rowid_ =
      PrepareInternal(std::string("SELECT * FROM ") + QuoteName(kSheetTable) + " WHERE rowid = ?");
  all_columns_ = DescribeColumns(row_by_rowid_);
  lookup_ = std::make_unique<SerialLookup>(db_, guard_, layout_);
}

void SheetTable::InsertRows(const xls::Sheet& sheet, const std::string& insert, const std::string& params) {
  StatementGuard::Trusted trusted(guard_);
  const int width = static_cast<int>(layout_.columns.size());
  const std::string row_values = "(" + params + ")";
  auto prepare = [&](int rows) {
    std::string sql = insert + ") VALUES";
    for (int r = 0; r < rows; ++r) {
      if (r > 0) sql += ",";
      sql += row_values;
    }
    return PrepareInternal(sql);
  };
  // The first row sets its rowid; every later row is the next sheet row, which is SQLite's next
  // rowid: the append path. Many rows per statement: the per-statement cost dominates otherwise.
  // The rows after the last full batch go one by one through the first row's statement: compiling
  // a statement of their own costs more than it saves on a small sheet.
  const int batch = std::max(1, std::min(50, 8000 / width));
  const int rest = layout_.data_rows() - 1;
  const int full = rest / batch * batch;
  struct Statements {
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* batch = nullptr;
    ~Statements() {
      sqlite3_finalize(first);
      sqlite3_finalize(batch);
    }
  } s;
  s.first = PrepareInternal(insert + ", rowid) VALUES(" + params + ", ?)");
  if (full > 0) s.batch = prepare(batch);

  std::string failure;
  int index = -1;  // among the rows after the first
  ForEachDataRow(sheet, layout_, [&](int row, std::span<const TableValue> values) {
    if (!failure.empty()) return;
    sqlite3_stmt* stmt;
    int slot, slots;
    if (index >= 0 && index < full) {
      stmt = s.batch;
      slot = index % batch;
      slots = batch;
    } else {
      stmt = s.first;
      slot = 0;
      slots = 1;
      sqlite3_bind_int64(stmt, width + 1, row + 1);
    }
    ++index;
    for (int c = 0; c < width; ++c) {
      const int p = slot * width + c + 1;
      const TableValue& v = values[static_cast<size_t>(c)];
      if (v.kind == TableValue::Kind::Number) {
        sqlite3_bind_double(stmt, p, v.number);
      } else if (v.kind == TableValue::Kind::Text) {
        // Cell texts live as long as the sheet; a number written as text lives only for this row.
        std::string_view t = v.text();
        sqlite3_bind_text(stmt, p, t.data(), static_cast<int>(t.size()),
                          v.uses_owned ? SQLITE_TRANSIENT : SQLITE_STATIC);
      } else {
        sqlite3_bind_null(stmt, p);
      }
    }
    if (slot + 1 == slots) {
      if (sqlite3_step(stmt) != SQLITE_DONE) failure = sqlite3_errmsg(db_);
      sqlite3_reset(stmt);
    }
  });
  if (!failure.empty()) throw std::runtime_error(failure);
}

std::shared_ptr<const ResultColumns> SheetTable::DescribeColumns(sqlite3_stmt* stmt) const {
  auto columns = std::make_shared<ResultColumns>();
  const int n = sqlite3_column_count(stmt);
  for (int c = 0; c < n; ++c) {
    const char* name = sqlite3_column_name(stmt, c);
    columns->names.push_back(name ? Utf8ToText(name) : Text());
    const char* decl = sqlite3_column_decltype(stmt, c);
    if (decl != nullptr && sqlite3_stricmp(decl, "REAL") == 0) {
      columns->empty.emplace_back(0.0);
    } else {
      columns->empty.emplace_back(Text());
    }
  }
  return columns;
}

SheetTable::Prepared* SheetTable::Prepare(std::string_view sql, TableError& error) {
  std::string key(sql);
  if (auto it = cache_.find(key); it != cache_.end()) return &it->second;

  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  sqlite3_stmt* stmt = nullptr;
  while (stmt == nullptr) {
    if (OnlyTrailingFiller(std::string_view(p, static_cast<size_t>(end - p)))) {
      error = {TableErrorCode::EmptyStatement};
      return nullptr;
    }
    guard_.BeginPrepare();
    const char* tail = nullptr;
    guard_.StartClock();  // SQLite may call the progress handler while it prepares, too
    const int rc =
        sqlite3_prepare_v3(db_, p, static_cast<int>(end - p), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
      error = guard_.denied() ? TableError{TableErrorCode::NotAllowed}
                              : TableError{TableErrorCode::Sqlite, {}, sqlite3_errmsg(db_)};
      return nullptr;
    }
    p = tail;
  }
  if (!OnlyTrailingFiller(std::string_view(p, static_cast<size_t>(end - p)))) {
    sqlite3_finalize(stmt);
    error = {TableErrorCode::SeveralStatements};
    return nullptr;
  }
  Prepared prepared;
  prepared.stmt = stmt;
  if (guard_.saw_update()) {
    prepared.kind = Kind::Update;
  } else if (sqlite3_stmt_readonly(stmt) && sqlite3_column_count(stmt) > 0) {
    prepared.kind = Kind::Select;
  }
  prepared.columns = DescribeColumns(stmt);
  if (cache_.size() >= kCacheLimit) {
    for (auto& [text, old] : cache_) sqlite3_finalize(old.stmt);
    cache_.clear();
  }
  return &cache_.emplace(std::move(key), std::move(prepared)).first->second;
}

bool SheetTable::ReadRows(sqlite3_stmt* stmt, RecordSet& into, TableError& error) {
  const int n = sqlite3_column_count(stmt);
  const ResultColumns& columns = into.column_info();
  guard_.StartClock();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (into.rows() >= kRowLimit) {
      sqlite3_reset(stmt);
      error = {TableErrorCode::TooManyRows};
      return false;
    }
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_FLOAT:
          into.Add<double>(sqlite3_column_double(stmt, c));
          break;
        case SQLITE_INTEGER: {
          // count(*) and other whole-number results: a 32-bit integer where it fits.
          const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
          if (v >= INT32_MIN && v <= INT32_MAX) {
            into.Add<std::int32_t>(static_cast<std::int32_t>(v));
          } else {
            into.Add<double>(static_cast<double>(v));
          }
          break;
        }
        case SQLITE_TEXT:
          into.Add<Text>(Utf8ToText(View(sqlite3_column_text(stmt, c), sqlite3_column_bytes(stmt, c))));
          break;
        case SQLITE_BLOB: {
          const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
          into.Add<Text>(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
          break;
        }
        default:
          into.AddCopy(columns.empty[static_cast<size_t>(c)]);
          break;
      }
    }
    into.EndRow();
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) error = {TableErrorCode::Sqlite, {}, sqlite3_errmsg(db_)};
  sqlite3_reset(stmt);
  return ok;
}

std::optional<RecordSet> SheetTable::TryKeyLookup(std::string_view sql) {
  const auto rows = lookup_->Rows(sql);
  if (!rows) return std::nullopt;
  RecordSet result(all_columns_);
  StatementGuard::Trusted trusted(guard_);
  for (std::int64_t rowid : *rows) {
    sqlite3_bind_int64(row_by_rowid_, 1, rowid);
    TableError error;
    if (!ReadRows(row_by_rowid_, result, error)) return std::nullopt;
  }
  return result;
}

std::optional<RecordSet> SheetTable::Select(std::string_view sql, TableError& error) {
  if (auto fast = TryKeyLookup(sql)) return fast;
  Prepared* p = Prepare(sql, error);
  if (p == nullptr) return std::nullopt;
  if (p->kind != Kind::Select) {
    error = {TableErrorCode::NotSelect};
    return std::nullopt;
  }
  RecordSet result(p->columns);
  if (!ReadRows(p->stmt, result, error)) return std::nullopt;
  return result;
}

bool SheetTable::CheckUpdate(std::string_view sql, TableError& error) {
  Prepared* p = Prepare(sql, error);
  if (p == nullptr) return false;
  if (p->kind != Kind::Update) {
    error = {TableErrorCode::NotUpdate};
    return false;
  }
  return true;
}

bool SheetTable::Update(std::string_view sql, const CellWriter& write, TableError& error, int* rows_matched) {
  if (!CheckUpdate(sql, error)) return false;
  sqlite3_stmt* stmt = cache_.at(std::string(sql)).stmt;
  // The drill's flag update names its word by serial: kept to the rows the serial index names, it
  // changes the same rows without a scan of the table (a tenth of an update on 3,000 rows, more on
  // larger sheets). The statement's own condition still decides which of them it changes.
  struct Finalize {
    sqlite3_stmt* stmt = nullptr;
    ~Finalize() { sqlite3_finalize(stmt); }
  } keyed;
  if (const auto rows = lookup_->UpdateRows(sql); rows && rows->size() <= 1000) {
    std::string kept(sql);
    kept += " AND rowid IN (";
    for (std::size_t i = 0; i < rows->size(); ++i) {
      if (i > 0) kept += ',';
      kept += std::to_string((*rows)[i]);
    }
    kept += ")";
    StatementGuard::Trusted trusted(guard_);
    if (sqlite3_prepare_v2(db_, kept.c_str(), static_cast<int>(kept.size()), &keyed.stmt, nullptr) ==
        SQLITE_OK)
      stmt = keyed.stmt;
  }

  ExecInternal("SAVEPOINT velumin_update");
  bool keep = false;
  struct Finish {
    SheetTable& e;
    bool& keep;
    ~Finish() {
      e.capture_.Stop();
      StatementGuard::Trusted trusted(e.guard_);
      if (!keep) sqlite3_exec(e.db_, "ROLLBACK TO velumin_update", nullptr, nullptr, nullptr);
      sqlite3_exec(e.db_, "RELEASE velumin_update", nullptr, nullptr, nullptr);
    }
  } finish{*this, keep};

  capture_.Start();
  guard_.StartClock();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  const std::vector<UpdateCapture::Change> changes = capture_.Stop();
  if (rc != SQLITE_DONE) {
    error = {TableErrorCode::Sqlite, {}, sqlite3_errmsg(db_)};
    sqlite3_reset(stmt);
    return false;
  }
  sqlite3_reset(stmt);
  if (rows_matched) *rows_matched = sqlite3_changes(db_);

  CellEdits edits;
  if (!MakeCellEdits(db_, guard_, layout_, changes, edits, error)) return false;
  if (!edits.edits.empty()) write(edits.edits);  // throws to refuse: Finish rolls the table back
  keep = true;
  for (size_t c = 0; c < edits.columns.size(); ++c) {
    if (edits.columns[c]) lookup_->Forget(c);
  }
  return true;
}

}  // namespace velumin
