// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Sheets built in memory for the engine's tests, and a data source that serves one without a file:
// it records what an update would write and can play a workbook changed elsewhere, another writer
// holding the workbook, or a refused save.
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/text.h"
#include "workbook/biff/workbook_model.h"
#include "workbook/source/sheet_data_source.h"

namespace velumin::testing {

struct Formula {
  double value = 0;
};
struct ErrorValue {};
struct Boolean {
  bool value = false;
};
struct DateNumber {
  double serial = 0;
};

// An empty cell, a number, a text (GB18030, as the test writes it), or one of the kinds above.
using TestCell = std::variant<std::monostate, double, Text, Boolean, DateNumber, Formula, ErrorValue>;
using TestRows = std::vector<std::vector<TestCell>>;

// Row r of `rows` lands on sheet row first_row + r, column c on first_col + c.
xls::Sheet MakeSheet(const TestRows& rows, int first_row = 0, int first_col = 0, std::string name = "sheet1");

struct MemoryWorkbook {
  xls::Sheet sheet;                                 // what a re-read finds
  bool changed_elsewhere = false;                   // the next Refresh serves `sheet`
  std::optional<xls::XlsErrorCode> refuse_turn;     // no write lock: another writer, or none can be made
  std::optional<xls::XlsErrorCode> refuse_refresh;  // the changed workbook cannot be read
  std::optional<xls::XlsErrorCode> refuse_write;    // the save fails
  std::vector<std::vector<xls::CellEdit>> writes;   // every save, in order
};

// Applies edits to a sheet as the patcher would to its cells.
void ApplyEdits(xls::Sheet& sheet, std::span<const xls::CellEdit> edits);

class MemoryDataSource : public SheetDataSource {
 public:
  explicit MemoryDataSource(std::shared_ptr<MemoryWorkbook> workbook, bool read_only = false)
      : workbook_(std::move(workbook)), read_only_(read_only) {}
  bool OpenWorkbook(const Text& connection) override;

 private:
  std::shared_ptr<MemoryWorkbook> workbook_;
  bool read_only_;
};

// Opens `rows` as sheet1 in memory.
std::unique_ptr<MemoryDataSource> OpenRows(const TestRows& rows,
                                           std::shared_ptr<MemoryWorkbook>* workbook = nullptr);

}  // namespace velumin::testing
