// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Built from the same fixed texts as the window's connection string, so both open a workbook alike.
#include "core/workbook_connection.h"
#include "workbook/query/query_tool.h"

namespace velumin::query {

Text ConnectionStringFor(const Text& path) { return Text(语句::连接串前缀) + path + 语句::连接串后缀; }

}  // namespace velumin::query
