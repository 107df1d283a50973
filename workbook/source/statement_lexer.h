// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Statements read before SQLite reads them: whether only filler is left after one, and the hot
// statement "select * from [sheet1$] where COLUMN = INTEGER", which the engine answers from an index
// of its own. UTF-8 in.
#include <optional>
#include <string>
#include <string_view>

namespace velumin {

// Names compared as SQLite compares them: ASCII letters without regard to case.
bool SameName(std::string_view a, std::string_view b);

// `name` as a quoted SQL identifier.
std::string QuoteName(std::string_view name);

// True when `s` holds nothing but blanks, comments and semicolons.
bool OnlyTrailingFiller(std::string_view s);

struct KeyLookup {
  std::string_view column;  // inside the statement
  double value = 0;
};

// The column and the whole number of "select * from TABLE where COLUMN = INTEGER" (any case, names
// bare or quoted, at most 15 digits, an optional minus and semicolon); nullopt for anything else.
std::optional<KeyLookup> MatchKeyLookup(std::string_view sql, std::string_view table);

// The key of "update TABLE set COLUMN = VALUE[, ...] where COLUMN = INTEGER", each VALUE a string,
// a number or null, no semicolon: where such an update can be kept to the rows the key names.
std::optional<KeyLookup> MatchKeyedUpdate(std::string_view sql, std::string_view table);

}  // namespace velumin
