// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the BIFF8 reader takes out of a Workbook stream: the sheets and their cells.
#include <cstdint>
#include <string>
#include <vector>

namespace velumin::xls {

enum class CellKind : std::uint8_t { Number, Text, Boolean, Error };

// The small fields first and together: a sheet of 50,000 rows holds 400,000 of these while it loads.
struct Cell {
  std::uint16_t row = 0;  // 0-based sheet row
  std::uint16_t col = 0;  // 0-based column
  std::uint16_t xf = 0;   // format index
  CellKind kind = CellKind::Number;
  bool is_date = false;   // Number whose format is a date/time format
  bool is_formula = false;// value is a formula's cached result (read-only to updates)
  double number = 0;      // Number; Boolean as 0/1; Error code
  std::string text;       // Text, in UTF-8
};

struct Sheet {
  std::string name;            // UTF-8
  std::uint32_t bof_offset = 0;// stream offset of the sheet's BOF (from BOUNDSHEET)
  bool is_worksheet = true;    // false for chart sheets, macro sheets ...
  std::vector<Cell> cells;     // value cells only (no BLANK/MULBLANK), sorted by (row, col)
};

struct WorkbookModel {
  bool date1904 = false;
  std::vector<Sheet> sheets;   // in BOUNDSHEET order
};

}  // namespace velumin::xls
