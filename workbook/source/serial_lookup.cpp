// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/serial_lookup.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "workbook/source/statement_lexer.h"

namespace velumin {

SerialLookup::SerialLookup(sqlite3* db, StatementGuard& guard, const SheetLayout& layout)
    : db_(db), guard_(guard), layout_(layout), indexes_(layout.columns.size()) {}

// Both entry points only match the statement's shape and hand the key to RowsOf.
std::optional<std::span<const std::int64_t>> SerialLookup::Rows(std::string_view sql) {
  return RowsOf(MatchKeyLookup(sql, kSheetTable));
}

std::optional<std::span<const std::int64_t>> SerialLookup::UpdateRows(std::string_view sql) {
  return RowsOf(MatchKeyedUpdate(sql, kSheetTable));
}

// Nullopt means SQLite must answer the statement; an empty span means the key matches no row, as
// with 序号 = 999.
std::optional<std::span<const std::int64_t>> SerialLookup::RowsOf(const std::optional<KeyLookup>& lookup) {
  if (!lookup) return std::nullopt;
  std::size_t column = layout_.columns.size();
  for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
    if (SameName(layout_.columns[c].name, lookup->column)) {
      column = c;
      break;
    }
  }
  // Only numeric columns: a text column compares as text, which SQLite itself answers.
  if (column == layout_.columns.size() || !layout_.columns[column].numeric) return std::nullopt;
  const Index& index = IndexOf(column);
  auto it = index.find(lookup->value);
  if (it == index.end()) return std::span<const std::int64_t>();
  // The span points into the cached index, so it stays valid only until that column is forgotten.
  return std::span<const std::int64_t>(it->second);
}

// Dropping the index also invalidates spans returned for this column earlier; the next lookup
// rebuilds it.
void SerialLookup::Forget(std::size_t column) { indexes_[column].reset(); }

// Built once per column and kept in its slot until Forget.
const SerialLookup::Index& SerialLookup::IndexOf(std::size_t column) {
  auto& slot = indexes_[column];
  if (slot) return *slot;
  auto index = std::make_unique<Index>();
  StatementGuard::Trusted trusted(guard_);
  // A plain scan of a table without indexes walks rowids in order: sheet order.
  const std::string sql =
      "SELECT rowid, " + QuoteName(layout_.columns[column].name) + " FROM " + QuoteName(kSheetTable);
  sqlite3_stmt* scan = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &scan,
                         nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db_));
  }
  while (sqlite3_step(scan) == SQLITE_ROW) {
    // Empty cells go into no entry, so a key never matches an empty cell.
    if (sqlite3_column_type(scan, 1) == SQLITE_NULL) continue;
    (*index)[sqlite3_column_double(scan, 1)].push_back(sqlite3_column_int64(scan, 0));
  }
  sqlite3_finalize(scan);
  slot = std::move(index);
  return *slot;
}

}  // namespace velumin
