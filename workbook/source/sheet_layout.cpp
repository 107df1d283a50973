// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sheet_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/conversions.h"
#include "workbook/source/statement_lexer.h"

namespace velumin {
namespace {

bool HoldsValue(const xls::Cell& cell) { return !(cell.kind == xls::CellKind::Text && cell.text().empty()); }

bool IsNumberCell(const xls::Cell& cell) {
  return cell.kind == xls::CellKind::Number || cell.kind == xls::CellKind::Boolean;
}

std::string HeaderName(const xls::Cell* cell) {
  if (cell == nullptr) return {};
  switch (cell->kind) {
    case xls::CellKind::Text:
      return std::string(cell->text());
    case xls::CellKind::Number:
    case xls::CellKind::Boolean:
      return NumberToText(cell->number);
    case xls::CellKind::Error:
      return {};
  }
  return {};
}

// SQLite's own names for a row's id. A column so named would take the name over, and the engine's
// statements, which find a row by its id (the sheet row), would land on whatever the column holds.
bool IsRowIdName(std::string_view name) {
  return SameName(name, "rowid") || SameName(name, "oid") || SameName(name, "_rowid_");
}

}  // namespace

bool SheetLayout::IsFormula(std::uint16_t row, std::uint16_t col) const {
  return std::binary_search(formula_cells.begin(), formula_cells.end(), std::make_pair(row, col));
}

std::optional<double> ReadWholeNumber(std::string_view text) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Digits, an optional point and fraction, an optional exponent: nothing else.
  size_t i = 0, digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t exp_digits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
    i = j;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// Fills `v` in place: the load calls this for every cell, and a fresh TableValue each time costs.
static void AssignColumnValue(TableValue& v, const xls::Cell& cell, bool numeric_column) {
  v.kind = TableValue::Kind::Null;
  v.uses_owned = false;
  if (cell.kind == xls::CellKind::Error) return;
  if (IsNumberCell(cell)) {
    if (numeric_column) {
      v.kind = TableValue::Kind::Number;
      v.number = cell.number;
    } else {
      v.kind = TableValue::Kind::Text;
      v.owned = NumberToText(cell.number);  // ASCII: the same bytes in UTF-8
      v.uses_owned = true;
    }
    return;
  }
  if (cell.text().empty()) return;
  if (numeric_column) {
    if (auto n = ReadWholeNumber(cell.text())) {
      v.kind = TableValue::Kind::Number;
      v.number = *n;
    }
    return;
  }
  v.kind = TableValue::Kind::Text;
  v.cell_text = cell.text();
}

TableValue ColumnValue(const xls::Cell& cell, bool numeric_column) {
  TableValue v;
  AssignColumnValue(v, cell, numeric_column);
  return v;
}

SheetLayout LayoutSheet(const xls::Sheet& sheet) {
  SheetLayout layout;
  int top = -1, left = -1, right = -1, bottom = -1;
  for (const xls::Cell& cell : sheet.cells) {
    if (cell.is_formula) layout.formula_cells.emplace_back(cell.row, cell.col);
    if (!HoldsValue(cell)) continue;
    if (top < 0 || cell.row < top) top = cell.row;
    if (left < 0 || cell.col < left) left = cell.col;
    right = std::max<int>(right, cell.col);
    bottom = std::max<int>(bottom, cell.row);
  }
  std::sort(layout.formula_cells.begin(), layout.formula_cells.end());
  if (top < 0) return layout;  // nothing in the sheet: no columns, no rows

  layout.header_row = top;
  layout.first_data_row = top + 1;
  layout.last_data_row = bottom;

  const int width = right - left + 1;
  std::vector<const xls::Cell*> header(static_cast<size_t>(width), nullptr);
  // Samples: the first 8 data rows decide each column's type.
  std::vector<int> numbers(static_cast<size_t>(width), 0), texts(static_cast<size_t>(width), 0);
  const int sample_end = top + 8;
  const bool sorted = std::is_sorted(
      sheet.cells.begin(), sheet.cells.end(),
      [](const xls::Cell& a, const xls::Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  for (const xls::Cell& cell : sheet.cells) {
    if (sorted && cell.row > sample_end) break;  // only the header and the sampled rows matter here
    if (cell.row < top || cell.row > sample_end || cell.col < left || cell.col > right) continue;
    const size_t c = static_cast<size_t>(cell.col - left);
    if (cell.row == top) {
      header[c] = &cell;
    } else if (cell.row <= sample_end && HoldsValue(cell)) {
      if (IsNumberCell(cell))
        ++numbers[c];
      else if (cell.kind == xls::CellKind::Text)
        ++texts[c];
    }
  }

  for (int c = 0; c < width; ++c) {
    SheetColumn column;
    column.sheet_col = static_cast<std::uint16_t>(left + c);
    column.numeric = numbers[static_cast<size_t>(c)] > 0 &&
                     numbers[static_cast<size_t>(c)] >= texts[static_cast<size_t>(c)];
    std::string name = HeaderName(header[static_cast<size_t>(c)]);
    auto taken = [&](std::string_view n) {
      return std::any_of(layout.columns.begin(), layout.columns.end(),
                         [&](const SheetColumn& other) { return SameName(other.name, n); });
    };
    // A blank or repeated name becomes F<position>, as the driver names unnamed columns; so does a
    // name of the row id, which no statement of the program uses.
    if (name.empty() || taken(name) || IsRowIdName(name)) {
      // Appended piecewise: GCC 12 warns falsely (-Wrestrict) about "F" + std::to_string at -O3.
      std::string base = "F";
      base += std::to_string(c + 1);
      name = base;
      for (int n = 2; taken(name); ++n) {
        name = base;
        name += '_';
        name += std::to_string(n);
      }
    }
    column.name = std::move(name);
    layout.columns.push_back(std::move(column));
  }
  return layout;
}

void ForEachDataRow(const xls::Sheet& sheet, const SheetLayout& layout,
                    const std::function<void(int sheet_row, std::span<const TableValue> values)>& row_fn) {
  if (layout.columns.empty() || layout.data_rows() == 0) return;
  auto by_position = [](const xls::Cell& a, const xls::Cell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  };
  if (!std::is_sorted(sheet.cells.begin(), sheet.cells.end(), by_position)) {
    xls::Sheet sorted = sheet;
    std::stable_sort(sorted.cells.begin(), sorted.cells.end(), by_position);
    ForEachDataRow(sorted, layout, row_fn);
    return;
  }
  const int left = layout.columns.front().sheet_col;
  const int right = layout.columns.back().sheet_col;
  std::vector<TableValue> values(layout.columns.size());
  // Cells are sorted by (row, col): walk them once.
  auto it = std::lower_bound(sheet.cells.begin(), sheet.cells.end(), layout.first_data_row,
                             [](const xls::Cell& cell, int row) { return cell.row < row; });
  for (int row = layout.first_data_row; row <= layout.last_data_row; ++row) {
    for (TableValue& v : values) v.kind = TableValue::Kind::Null;
    for (; it != sheet.cells.end() && it->row == row; ++it) {
      if (it->col < left || it->col > right) continue;
      const size_t c = static_cast<size_t>(it->col - left);
      AssignColumnValue(values[c], *it, layout.columns[c].numeric);
    }
    row_fn(row, values);
  }
}

}  // namespace velumin
