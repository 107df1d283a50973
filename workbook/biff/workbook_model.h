// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the BIFF8 reader takes out of a Workbook stream: the sheets and their cells.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/bytes/large_pages.h"

namespace velumin::xls {

// The most text a workbook may hold, counting a shared string once for every cell that shows it:
// the table a sheet becomes holds each cell's own copy. A file past it is refused (TooLarge).
inline constexpr std::size_t kTextBudget = std::size_t{256} << 20;

// The texts of a workbook's cells, UTF-8, each stored once and never moved: a shared string is kept
// once however many cells show it. Append-only, so copies of a sheet may share it.
class TextStore {
 public:
  std::string_view Add(std::string_view text);
  std::size_t bytes() const { return bytes_; }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
  std::size_t bytes_ = 0;
};

enum class CellKind : std::uint8_t { Number, Text, Boolean, Error };

// The small fields first and together: a sheet of 50,000 rows holds 400,000 of these while it loads.
struct Cell {
  std::uint16_t row = 0;  // 0-based sheet row
  std::uint16_t col = 0;  // 0-based column
  std::uint16_t xf = 0;   // format index
  CellKind kind = CellKind::Number;
  bool is_date = false;     // Number whose format is a date/time format
  bool is_formula = false;  // value is a formula's cached result (read-only to updates)

 private:
  // The text as a pointer and a 32-bit size rather than a string_view: the size fills what would
  // be padding, and the cell takes 32 bytes, not 40.
  std::uint32_t text_size_ = 0;

 public:
  double number = 0;  // Number; Boolean as 0/1; Error code

  // Text, in UTF-8, held by the sheet's text store.
  std::string_view text() const { return {text_, text_size_}; }
  void set_text(std::string_view t) {
    text_ = t.data();
    text_size_ = static_cast<std::uint32_t>(t.size());
  }

 private:
  const char* text_ = nullptr;
};
static_assert(sizeof(void*) != 8 || sizeof(Cell) == 32);

struct Sheet {
  std::string name;              // UTF-8
  std::uint32_t bof_offset = 0;  // stream offset of the sheet's BOF (from BOUNDSHEET)
  bool is_worksheet = true;      // false for chart sheets, macro sheets ...
  std::vector<Cell, LargePageAllocator<Cell>>
      cells;                         // value cells only (no BLANK/MULBLANK), sorted by (row, col)
  std::shared_ptr<TextStore> texts;  // holds every cell's text; shared by the workbook's sheets

  // Stores a text for a cell of this sheet.
  std::string_view Keep(std::string_view text) {
    if (!texts) texts = std::make_shared<TextStore>();
    return texts->Add(text);
  }
};

struct WorkbookModel {
  bool date1904 = false;
  std::vector<Sheet> sheets;  // in BOUNDSHEET order
};

}  // namespace velumin::xls
