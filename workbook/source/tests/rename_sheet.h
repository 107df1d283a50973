// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Test aid: gives a worksheet of a real workbook the name sheet1, so that workbooks saved by other
// programs can be driven through the data source. Every stream offset the longer or shorter name
// moves is fixed (BOUNDSHEET positions, INDEX, EXTSST).
#include <cstdint>
#include <vector>

namespace velumin::testing {

// The whole file with its first worksheet renamed to "sheet1"; the file unchanged when a sheet of
// that name (any case) is there already.
std::vector<std::uint8_t> WithFirstWorksheetNamedSheet1(const std::vector<std::uint8_t>& file);

}  // namespace velumin::testing
