// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's data source: on OpenWorkbook it connects through the system's ODBC driver manager
// when the driver named in the connection string is registered there, and otherwise serves the
// workbook with the embedded .xls engine.
#include <memory>

#include "core/data_source.h"

namespace velumin {

std::unique_ptr<DataSource> MakeWorkbookDataSource();

}  // namespace velumin
