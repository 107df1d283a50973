/*
 * Reads a patched Workbook stream back with the BIFF reader and compares it, sheet by sheet, with
 * the model from before the patch. The edits are sorted by position so that each cell can find its
 * edit by binary search. The old and new cell lists are then walked side by side: edited positions
 * are skipped in the old list and checked against their edit in the new list. Any other difference
 * throws Unsupported; on success the model read back is returned.
 */
#include "workbook/source/patch_check.h"

#include <algorithm>
#include <cstring>

#include "workbook/biff/biff_reader.h"

namespace velumin {
namespace {

// The numbers are compared by their bytes, not with ==, so two cells match only when their values
// are identical bit for bit: a NaN matches itself, and 0.0 does not match -0.0.
bool SameCell(const xls::Cell& a, const xls::Cell& b) {
  return a.row == b.row && a.col == b.col && a.kind == b.kind && a.text == b.text && a.xf == b.xf &&
         a.is_formula == b.is_formula && a.is_date == b.is_date &&
         std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
}

}  // namespace

xls::WorkbookModel VerifyPatch(const xls::WorkbookModel& before, std::span<const std::uint8_t> new_stream,
                               std::size_t sheet_index, std::span<const xls::CellEdit> edits) {
  auto refuse = [](const char* why) { throw xls::XlsError(xls::XlsErrorCode::Unsupported, why); };
  xls::WorkbookModel after = xls::ReadWorkbookStream(new_stream);
  // A change in the date system would change the meaning of every date, so it is refused along
  // with a change in the sheet count.
  if (before.sheets.size() != after.sheets.size() || before.date1904 != after.date1904) refuse("sheets differ");
  std::vector<const xls::CellEdit*> by_position;
  for (const xls::CellEdit& e : edits) by_position.push_back(&e);
  auto position_less = [](const xls::CellEdit* x, const xls::CellEdit* y) {
    return x->row != y->row ? x->row < y->row : x->col < y->col;
  };
  // Sorting by row, then column, lets `edit_at` use lower_bound.
  std::sort(by_position.begin(), by_position.end(), position_less);
  auto edit_at = [&](std::size_t s, const xls::Cell& c) -> const xls::CellEdit* {
    // Only the patched sheet has edits, so every cell of every other sheet must match exactly.
    if (s != sheet_index) return nullptr;
    xls::CellEdit key;
    key.row = c.row;
    key.col = c.col;
    auto it = std::lower_bound(by_position.begin(), by_position.end(), &key, position_less);
    return it != by_position.end() && (*it)->row == c.row && (*it)->col == c.col ? *it : nullptr;
  };
  std::size_t values_set = 0;
  // A cleared cell leaves no cell behind, so only edits that set a value are counted: three edits
  // with one Clear give 2.
  for (const xls::CellEdit& e : edits) values_set += e.kind != xls::CellEdit::Kind::Clear;

  for (std::size_t s = 0; s < before.sheets.size(); ++s) {
    const xls::Sheet& a = before.sheets[s];
    const xls::Sheet& b = after.sheets[s];
    if (a.name != b.name || a.is_worksheet != b.is_worksheet) refuse("sheet names differ");
    // Walk both cell lists together; edited positions are checked against their edit, the rest
    // must match one for one.
    std::size_t i = 0, j = 0, found = 0;
    while (true) {
      while (i < a.cells.size() && edit_at(s, a.cells[i]) != nullptr) ++i;
      while (j < b.cells.size()) {
        const xls::Cell& c = b.cells[j];
        const xls::CellEdit* e = edit_at(s, c);
        if (e == nullptr) break;
        // The new cell must have the edit's kind and value; a Clear edit never holds, so a cleared
        // position must have no cell at all.
        const bool holds = (e->kind == xls::CellEdit::Kind::Text && c.kind == xls::CellKind::Text && c.text == e->text) ||
                           (e->kind == xls::CellEdit::Kind::Number && c.kind == xls::CellKind::Number &&
                            c.number == e->number);
        if (!holds) refuse("an edited cell does not read back");
        ++found;
        ++j;
      }
      // Once either list runs out, the loop stops; any cells left in the other list mean a cell
      // appeared or vanished.
      if (i == a.cells.size() || j == b.cells.size()) break;
      if (!SameCell(a.cells[i], b.cells[j])) refuse("other cells changed");
      ++i;
      ++j;
    }
    if (i != a.cells.size() || j != b.cells.size()) refuse("other cells changed");
    // Fewer new cells at edited positions than value-setting edits means an edit did not land.
    if (s == sheet_index && found != values_set) refuse("an edited cell is missing");
  }
  return after;
}

}  // namespace velumin
