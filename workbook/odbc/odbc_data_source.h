// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The workbook through the system's ODBC driver manager (unixODBC; odbc32 on Windows): used when the
// driver named in the connection string is registered there, so a real Excel driver keeps serving
// where one is installed.
#include <memory>
#include <string>

#include "core/data_source.h"

namespace velumin {

// True when the driver manager lists a driver of this name (compared case-insensitively, as driver
// names are). Honours ODBCSYSINI / ODBCINSTINI and the user's own odbcinst file.
bool OdbcDriverRegistered(const std::string& driver_name_utf8);

// A data source that runs every operation over the ODBC C API. OpenWorkbook connects with
// SQLDriverConnect and never prompts; a failed connection reports OpenFailure::Driver.
std::unique_ptr<DataSource> MakeOdbcDataSource();

}  // namespace velumin
