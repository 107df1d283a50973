// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// SQLite's English error messages as the plain-Chinese sentences the user reads (GB18030).
#include <string>

#include "core/text.h"
#include "workbook/source/table_error.h"

namespace velumin {

// A no such column, table or function names it; a syntax error names where; anything unforeseen
// keeps SQLite's own message in brackets.
Text TranslateSqliteError(const std::string& message);

// Why the table refused a statement, as the user reads it.
Text TableErrorText(const TableError& error);

}  // namespace velumin
