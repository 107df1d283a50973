// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/tests/sheet_fixture.h"

#include <algorithm>

#include "core/encoding.h"

namespace velumin::testing {

// Cell positions are first_row + r and first_col + c. Empty placeholders still take a position, so
// a row of an empty cell then 1.0 with first_col 0 gives one cell at column 1. Text is stored
// through sheet.Keep for set_text to refer to. A formula is a number cell with its cached value
// and is_formula set. Any other variant alternative becomes an error cell.
xls::Sheet MakeSheet(const TestRows& rows, int first_row, int first_col, std::string name) {
  xls::Sheet sheet;
  sheet.name = std::move(name);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      xls::Cell cell;
      cell.row = static_cast<std::uint16_t>(first_row + static_cast<int>(r));
      cell.col = static_cast<std::uint16_t>(first_col + static_cast<int>(c));
      const TestCell& v = rows[r][c];
      if (std::holds_alternative<std::monostate>(v)) continue;
      if (auto* d = std::get_if<double>(&v)) {
        cell.kind = xls::CellKind::Number;
        cell.number = *d;
      } else if (auto* t = std::get_if<Text>(&v)) {
        cell.kind = xls::CellKind::Text;
        cell.set_text(sheet.Keep(TextToUtf8(*t)));
      } else if (auto* b = std::get_if<Boolean>(&v)) {
        cell.kind = xls::CellKind::Boolean;
        cell.number = b->value ? 1 : 0;
      } else if (auto* date = std::get_if<DateNumber>(&v)) {
        cell.kind = xls::CellKind::Number;
        cell.number = date->serial;
        cell.is_date = true;
      } else if (auto* f = std::get_if<Formula>(&v)) {
        cell.kind = xls::CellKind::Number;
        cell.number = f->value;
        cell.is_formula = true;
      } else {
        cell.kind = xls::CellKind::Error;
        cell.number = 0x2A;  // #N/A
      }
      sheet.cells.push_back(std::move(cell));
    }
  }
  return sheet;
}

// Each edit first removes whatever is at its position, so a later edit of the same cell wins and
// Clear only removes. Non-number kinds become text. The final sort by row, then column, restores
// order after appending at the end.
void ApplyEdits(xls::Sheet& sheet, std::span<const xls::CellEdit> edits) {
  for (const xls::CellEdit& e : edits) {
    auto at = [&](const xls::Cell& c) { return c.row == e.row && c.col == e.col; };
    sheet.cells.erase(std::remove_if(sheet.cells.begin(), sheet.cells.end(), at), sheet.cells.end());
    if (e.kind == xls::CellEdit::Kind::Clear) continue;
    xls::Cell cell;
    cell.row = e.row;
    cell.col = e.col;
    if (e.kind == xls::CellEdit::Kind::Number) {
      cell.kind = xls::CellKind::Number;
      cell.number = e.number;
    } else {
      cell.kind = xls::CellKind::Text;
      cell.set_text(sheet.Keep(e.text));
    }
    sheet.cells.push_back(cell);
  }
  std::sort(sheet.cells.begin(), sheet.cells.end(), [](const xls::Cell& a, const xls::Cell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
}

namespace {

// Shares the MemoryWorkbook with the test, which steers it through the refuse_* codes and
// changed_elsewhere.
class MemoryBacking : public WorkbookBacking {
 public:
  explicit MemoryBacking(std::shared_ptr<MemoryWorkbook> w) : w_(std::move(w)) {}
  // Hands out no lock; only a set refuse_turn has an effect.
  std::unique_ptr<xls::WriteLock> TakeTurn() override {
    if (w_->refuse_turn) throw xls::XlsError(*w_->refuse_turn, "refused by the test");
    return nullptr;
  }
  // Nothing to refresh unless the test marked a change elsewhere; refuse_refresh is only checked
  // then. The flag is cleared after success only, so a refused refresh is tried again on the next
  // call.
  std::unique_ptr<SheetTable> Refresh() override {
    if (!w_->changed_elsewhere) return nullptr;
    if (w_->refuse_refresh) throw xls::XlsError(*w_->refuse_refresh, "refused by the test");
    auto table = std::make_unique<SheetTable>(w_->sheet);
    w_->changed_elsewhere = false;
    return table;
  }
  // A refused write leaves both the write log and the sheet untouched. Otherwise the edits are
  // logged before they are applied.
  void Write(std::span<const xls::CellEdit> edits) override {
    if (w_->refuse_write) throw xls::XlsError(*w_->refuse_write, "refused by the test");
    w_->writes.emplace_back(edits.begin(), edits.end());
    ApplyEdits(w_->sheet, edits);
  }

 private:
  std::shared_ptr<MemoryWorkbook> w_;
};

}  // namespace

// Ignores the connection string and always succeeds, building a fresh table from the current
// in-memory sheet.
bool MemoryDataSource::OpenWorkbook(const Text&) {
  Attach(std::make_unique<SheetTable>(workbook_->sheet), std::make_unique<MemoryBacking>(workbook_),
         read_only_);
  SetOpenResult(OpenFailure::None, Text());
  return true;
}

// The shared workbook is passed back when asked for, so a test can set refusals or changes after
// opening.
std::unique_ptr<MemoryDataSource> OpenRows(const TestRows& rows, std::shared_ptr<MemoryWorkbook>* workbook) {
  auto w = std::make_shared<MemoryWorkbook>();
  w->sheet = MakeSheet(rows);
  auto source = std::make_unique<MemoryDataSource>(w);
  source->OpenWorkbook("");
  if (workbook) *workbook = w;
  return source;
}

}  // namespace velumin::testing
