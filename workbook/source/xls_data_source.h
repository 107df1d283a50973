// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The embedded engine's data source: the workbook file named by DBQ, its sheet1 loaded into an
// in-memory table; updates are patched into the file's Workbook stream and saved atomically.
#include "workbook/source/sheet_data_source.h"

namespace velumin {

class XlsDataSource : public SheetDataSource {
 public:
  // Connection string keys: DBQ (the path, GB18030), ReadOnly (read-only unless 0/False/No/Off);
  // DRIVER is not needed here. On failure LastOpenFailure() is Workbook and LastError() says why.
  bool OpenWorkbook(const Text& connection) override;
};

}  // namespace velumin
