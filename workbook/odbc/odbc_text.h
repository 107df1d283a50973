// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The ODBC calls that carry text, in the form this system's driver manager takes without loss:
// UTF-8 through the narrow calls under unixODBC (which hands them to a narrow driver untouched and
// converts them from the process locale, UTF-8 wherever we run, for a Unicode driver); UTF-16
// through the wide calls on Windows, whose narrow calls would go through the ANSI code page.
// Text stays GB18030 on our side of the boundary.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "core/text.h"

namespace velumin::odbc_text {

SQLRETURN DriverConnect(SQLHDBC dbc, const Text& connection);
SQLRETURN ExecDirect(SQLHSTMT stmt, const Text& statement);

// Every diagnostic record of a handle as "[SQLSTATE] message", one per line.
Text Diagnostics(SQLSMALLINT type, SQLHANDLE handle);

// The name and SQL type of a result column; false when the driver cannot describe it.
bool DescribeColumn(SQLHSTMT stmt, SQLUSMALLINT number, Text& name, SQLSMALLINT& type);

// A character column of the current row, read in pieces so that long texts are never cut.
bool ReadText(SQLHSTMT stmt, SQLUSMALLINT number, Text& out, bool& is_null);

// The description of the next driver the driver manager lists (SQL_FETCH_FIRST, then _NEXT).
SQLRETURN NextDriver(SQLHENV env, SQLUSMALLINT direction, Text& description);

}  // namespace velumin::odbc_text
