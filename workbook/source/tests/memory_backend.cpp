// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The statement table's sheets, served from memory.
#include "workbook/source/tests/vocabulary.h"

namespace velumin::testing {

std::unique_ptr<DataSource> OpenForTest(const TestRows& rows) { return OpenRows(rows); }

}  // namespace velumin::testing
