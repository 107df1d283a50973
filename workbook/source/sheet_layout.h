// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How a worksheet becomes a table, the way the Excel driver sees it: the table starts at the top-most,
// left-most non-blank cell; its first row names the columns; each column is numeric or text by the
// majority of its first 8 data rows.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/biff/workbook_model.h"

namespace velumin {

struct SheetColumn {
  std::string name;      // UTF-8; unique case-insensitively (as SQL identifiers compare), never
                         // rowid, oid or _rowid_, which stay SQLite's names of the row id
  bool numeric = false;  // numbers (REAL); otherwise text
  std::uint16_t sheet_col = 0;
};

struct SheetLayout {
  std::vector<SheetColumn> columns;  // empty for a sheet without any value
  int header_row = -1;               // 0-based sheet row of the column names
  int first_data_row = 0;            // 0-based; rows first..last, blank ones included
  int last_data_row = -1;            // last row that holds a value; < first_data_row: no data rows
  std::vector<std::pair<std::uint16_t, std::uint16_t>> formula_cells;  // (row, col), sorted

  int data_rows() const { return last_data_row >= first_data_row ? last_data_row - first_data_row + 1 : 0; }
  bool IsFormula(std::uint16_t row, std::uint16_t col) const;
};

// One value of the table. The empty text and the empty cell are both Null.
struct TableValue {
  enum class Kind { Null, Number, Text };
  Kind kind = Kind::Null;
  double number = 0;
  // Kind::Text, UTF-8: a view of the cell's own text (valid while the sheet lives), or `owned` for a
  // number written as text.
  std::string_view cell_text;
  std::string owned;
  bool uses_owned = false;

  std::string_view text() const { return uses_owned ? std::string_view(owned) : cell_text; }
};

SheetLayout LayoutSheet(const xls::Sheet& sheet);

// The value a cell takes in a column of the given type: in a numeric column a text that reads wholly
// as a number counts as that number and any other text is Null; in a text column a number becomes
// its text as NumberToText writes it. Booleans and dates are numbers, error values are Null.
TableValue ColumnValue(const xls::Cell& cell, bool numeric_column);

// Every data row in sheet order, with one value per column of the layout.
void ForEachDataRow(const xls::Sheet& sheet, const SheetLayout& layout,
                    const std::function<void(int sheet_row, std::span<const TableValue> values)>& row_fn);

// A text that holds a decimal number and nothing else (blanks around it allowed): "12", " 1.0 ",
// "-3e2". No hexadecimal, no infinities, no thousands separators.
std::optional<double> ReadWholeNumber(std::string_view text);

}  // namespace velumin
