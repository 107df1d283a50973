// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Writes a fresh .xls (BIFF8 in a compound file) from a table of rows: used by tests to make fixtures
// and by velumin-query --from-csv.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace velumin::xls {

// An empty cell, a number, or a text (UTF-8). An empty cell writes no record; an empty text is a
// string cell of length 0 (so fixtures can hold one).
using WriterCell = std::variant<std::monostate, double, std::string>;

struct WriterSheet {
  std::string name = "sheet1";
  std::vector<std::vector<WriterCell>> rows;  // row 0 is usually the header
};

struct WriterOptions {
  bool shared_strings = true;  // LABELSST + SST/EXTSST; false writes inline LABEL records
  bool index_records = true;   // INDEX + DBCELL, as Excel writes them
};

// The Workbook stream alone (BIFF8 records, globals first, then one substream per sheet).
// Throws std::invalid_argument for a table Excel cannot hold: no sheet, a bad or duplicate sheet
// name, a cell beyond row 65536 or column 256, a text longer than 32767 UTF-16 units or not valid
// UTF-8, a number that is not finite, an inline text too long for one record (about 8200 bytes).
std::vector<std::uint8_t> WriteWorkbookStream(const std::vector<WriterSheet>& sheets,
                                              const WriterOptions& options = {});

// The whole .xls file image: the Workbook stream inside a fresh compound file.
std::vector<std::uint8_t> WriteXls(const std::vector<WriterSheet>& sheets, const WriterOptions& options = {});

}  // namespace velumin::xls
