// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An independent walk over a sheet's offset records, used by the tests to prove a patched stream
// still hangs together: each INDEX entry points at a DBCELL, each DBCELL at the first ROW of its
// block and at the first cell of each row, ROW and DIMENSIONS cover the cells.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velumin::xls::testing {

// Problems found in the worksheet whose BOF is at sheet_offset, each described without offsets so
// that the lists of two versions of a file compare.
std::vector<std::string> CheckSheetLayout(std::span<const std::uint8_t> stream, std::size_t sheet_offset);

}  // namespace velumin::xls::testing
