// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The drill's hot statement, "select * from [sheet1$] where 序号 = N", answered from an index of
// our own: per numeric column, value -> sheet rows in sheet order, built on first use and forgotten
// when an update changes that column.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/source/sheet_layout.h"
#include "workbook/source/statement_guard.h"
#include "workbook/source/statement_lexer.h"

struct sqlite3;

namespace velumin {

class SerialLookup {
 public:
  // `db` holds the table [sheet1$] laid out as `layout`; all three must outlive the lookup.
  SerialLookup(sqlite3* db, StatementGuard& guard, const SheetLayout& layout);

  // The rowids (1-based sheet rows) `sql` asks for when it is "select * from [sheet1$] where COLUMN =
  // INTEGER" over a numeric column; nullopt for any other statement, which SQLite answers itself.
  // Throws std::runtime_error when the index cannot be built.
  std::optional<std::span<const std::int64_t>> Rows(std::string_view sql);

  // The same for "update [sheet1$] set ... where COLUMN = INTEGER" (MatchKeyedUpdate): every row the
  // update can change is among them.
  std::optional<std::span<const std::int64_t>> UpdateRows(std::string_view sql);

  // An update changed this column: its index is built afresh on next use.
  void Forget(std::size_t column);

 private:
  using Index = std::unordered_map<double, std::vector<std::int64_t>>;
  const Index& IndexOf(std::size_t column);
  std::optional<std::span<const std::int64_t>> RowsOf(const std::optional<KeyLookup>& lookup);

  sqlite3* db_;
  StatementGuard& guard_;
  const SheetLayout& layout_;
  std::vector<std::unique_ptr<Index>> indexes_;
};

}  // namespace velumin
