// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The patcher's first stage: one walk over the globals and one over the sheet.
#include <algorithm>

#include "workbook/biff/patch_stages.h"

namespace velumin::xls::patch {

using biff::Record;
using biff::RecordAt;
using biff::U16;
using biff::U32;
namespace id = biff::id;

GlobalsInfo ScanGlobals(std::span<const std::uint8_t> stream) {
  if (stream.empty()) Bad("empty Workbook stream");
  GlobalsInfo g;
  Record r = RecordAt(stream, 0);
  biff::CheckBof(r, biff::kBofGlobals);
  for (std::size_t pos = r.end();;) {
    if (pos >= stream.size())
      throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside the globals");
    r = RecordAt(stream, pos);
    pos = r.end();
    if (r.id == id::kEof) {
      g.end = pos;
      for (const SheetPointer& p : g.sheets) biff::CheckSheetPosition(stream, p.position);
      return g;
    }
    if (r.id == id::kFilePass)
      throw XlsError(XlsErrorCode::Encrypted, "the workbook is protected with a password");
    if (r.id == id::kBoundSheet) {
      if (r.data.size() < 8) Bad("BOUNDSHEET too short");
      g.sheets.push_back({r.offset, U32(r.data.data()), r.data[5]});
    } else if (r.id == id::kXf) {
      if (r.data.size() < 6) Bad("XF too short");
      g.xf_is_style.push_back((U16(r.data.data() + 4) & 0x0004) != 0);
    }
  }
}

namespace {

bool IsMulRecord(std::uint16_t record_id) { return record_id == id::kMulRk || record_id == id::kMulBlank; }

// Whether a MULRK or MULBLANK record of `n` data bytes at `d` is one the walk below accepts: its
// length a whole number of cells, its last column where that number puts it.
bool MulRecordHolds(std::uint16_t record_id, const std::uint8_t* d, std::size_t n) {
  const std::size_t width = record_id == id::kMulRk ? 6 : 2;
  return n >= 6 + width && (n - 6) % width == 0 && U16(d + n - 2) + 1u == U16(d + 2) + (n - 6) / width;
}

}  // namespace

SheetSurvey SurveySheet(std::span<const std::uint8_t> stream, std::size_t start,
                        std::span<const CellEdit> edits) {
  SheetSurvey sv;
  sv.s = stream;
  sv.start = start;
  sv.edited_rows.assign(65536 / 64, 0);
  for (const CellEdit& e : edits) sv.edited_rows[e.row / 64] |= std::uint64_t{1} << (e.row % 64);

  Record r = RecordAt(stream, start);
  biff::CheckBof(r, biff::kBofWorksheet);
  std::size_t first = kNone, last_end = kNone;  // the cell table: first record, end of the last
  Block* cur = nullptr;
  bool past_rows = false;
  auto open = [&](std::size_t offset, int depth) {
    if (cur) cur->end = offset;
    sv.blocks.push_back(std::make_unique<Block>());
    cur = sv.blocks.back().get();
    cur->begin = offset;
    cur->depth = depth;
    sv.order.push_back(cur);
    past_rows = false;
  };
  // Any record of the cell table that is not a ROW: it belongs to the open block.
  auto other = [&](std::size_t offset, int depth) {
    if (first == kNone) return;
    if (!cur) open(offset, depth);
    past_rows = true;
  };
  std::size_t formula = kNone;  // kept unit of the FORMULA whose tail records may follow
  bool in_formula_tail = false;
  int depth = 0;
  biff::RecordBytesTally quick;  // the bytes of the records the quick loop below reads
  for (std::size_t pos = r.end();;) {
    if (pos >= stream.size()) throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside a sheet");
    // Nearly every record is a value cell of a row no edit touches, inside a row block at the sheet's
    // own level: it only moves the end of the cell table. A run of them is read from their headers
    // alone, in a loop of its own; anything else, and any record the walk below would refuse, goes
    // the long way.
    if (cur && depth == 0 && !in_formula_tail) {
      const std::uint8_t* const bytes = stream.data();
      const std::size_t size = stream.size();
      std::size_t at = pos;
      while (size - at >= 4) {
        const std::uint8_t* p = bytes + at;
        const std::uint16_t record = U16(p);
        const std::size_t n = U16(p + 2);
        if (size - at - 4 < n || n < 6 || !IsCellRecord(record) || record == id::kFormula ||
            sv.EditedRow(U16(p + 4)) || (IsMulRecord(record) && !MulRecordHolds(record, p + 4, n)))
          break;
        at += 4 + n;
      }
      if (at != pos) {
        quick.n += at - pos;
        pos = last_end = at;
        past_rows = true;
        formula = kNone;
        continue;
      }
    }
    r = RecordAt(stream, pos);
    pos = r.end();
    const int depth_before = depth;
    const bool nested = depth > 0 || r.id == id::kBof;
    if (r.id == id::kBof) ++depth;
    if (r.id == id::kEof) {
      if (depth == 0) {
        sv.end = pos;
        break;
      }
      --depth;
    }
    const std::uint8_t* d = r.data.data();
    const std::size_t n = r.data.size();
    if (in_formula_tail) {
      if (!nested && IsFormulaTail(r.id)) {
        if (formula != kNone) sv.units[formula].end = pos;
        last_end = pos;
        other(r.offset, depth_before);
        continue;
      }
      in_formula_tail = false;
    }
    if (nested) {
      other(r.offset, depth_before);
      continue;
    }
    if (IsCellRecord(r.id)) {
      if (n < 6) Bad("cell record too short");
      Unit u{r.offset, pos, r.id, U16(d), U16(d + 2), U16(d + 2)};
      if (IsMulRecord(r.id)) {
        const std::size_t width = r.id == id::kMulRk ? 6 : 2;
        if (n < 6 + width || (n - 6) % width != 0) Bad("MUL record length");
        u.last = U16(d + n - 2);
        if (u.last + 1u != u.first + (n - 6) / width) Bad("MUL record columns do not match its length");
      }
      if (first == kNone) first = r.offset;
      last_end = pos;
      other(r.offset, depth_before);
      formula = kNone;
      if (sv.EditedRow(u.row)) {
        if (r.id == id::kFormula) formula = sv.units.size();
        sv.units.push_back(u);
      }
      in_formula_tail = r.id == id::kFormula;
      continue;
    }
    switch (r.id) {
      case id::kRow: {
        if (n < 16) Bad("ROW too short");
        if (first == kNone) first = r.offset;
        last_end = pos;
        if (!cur || past_rows) open(r.offset, depth_before);
        const int row = U16(d);
        if (cur->last_row >= 0 && row <= cur->last_row) cur->rows_sorted = false;
        cur->last_row = row;
        ++cur->old_rows;
        cur->Include(row);
        if (sv.EditedRow(U16(d))) sv.rows.emplace_back(U16(d), r.offset);
        continue;
      }
      case id::kDbCell:
        if (n < 4 || n % 2 != 0) Bad("DBCELL length");
        sv.dbcells.push_back(r.offset);
        if (first == kNone) first = r.offset;
        last_end = pos;
        other(r.offset, depth_before);
        cur->dbcell = r.offset;
        cur->end = pos;
        cur = nullptr;
        continue;
      case id::kIndex:
        if (n < 16) Bad("INDEX too short");
        sv.indexes.push_back(r.offset);
        break;
      case id::kDimensions:
        if (!sv.dimensions) {
          if (n < 12) Bad("DIMENSIONS too short");
          sv.dimensions = r.offset;
        }
        break;
      case id::kColInfo:
        if (n >= 8) sv.colinfo.push_back({U16(d), U16(d + 2), U16(d + 6)});
        break;
      case id::kDefaultRowHeight:
        if (n >= 4) sv.default_height = U16(d + 2);
        break;
      default:
        break;
    }
    other(r.offset, depth_before);
  }
  sv.uses_dbcell = !sv.dbcells.empty() || !sv.indexes.empty();
  if (first != kNone) {
    sv.region_begin = first;
    sv.region_end = last_end;
    // Records past the cell table went into blocks as the walk met them: cut them off.
    if (cur) cur->end = sv.end;
    while (!sv.order.empty() && sv.order.back()->begin >= sv.region_end) {
      sv.order.pop_back();
      sv.blocks.pop_back();
    }
    if (!sv.order.empty()) sv.order.back()->end = std::min(sv.order.back()->end, sv.region_end);
  } else {
    // No cell table yet: it belongs after DIMENSIONS.
    sv.has_place = sv.dimensions.has_value();
    sv.region_begin = sv.region_end = sv.dimensions ? *sv.dimensions + 4 + sv.SizeAt(*sv.dimensions) : sv.end;
    sv.order.clear();
    sv.blocks.clear();
  }
  sv.existing = sv.order;
  // Both are in order already in every file written by a spreadsheet program.
  const auto by_row = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(sv.rows.begin(), sv.rows.end(), by_row))
    std::stable_sort(sv.rows.begin(), sv.rows.end(), by_row);
  sv.sorted_units.resize(sv.units.size());
  for (std::size_t k = 0; k < sv.units.size(); ++k) sv.sorted_units[k] = k;
  const auto by_cell = [&](std::size_t a, std::size_t b) {
    const Unit& ua = sv.units[a];
    const Unit& ub = sv.units[b];
    return ua.row != ub.row ? ua.row < ub.row : ua.first < ub.first;
  };
  if (!std::is_sorted(sv.sorted_units.begin(), sv.sorted_units.end(), by_cell)) {
    std::stable_sort(sv.sorted_units.begin(), sv.sorted_units.end(), by_cell);
  }
  return sv;
}

Block* SheetSurvey::BlockAt(std::size_t offset) const {
  auto it = std::upper_bound(existing.begin(), existing.end(), offset,
                             [](std::size_t at, const Block* b) { return at < b->begin; });
  if (it == existing.begin()) return nullptr;
  --it;
  return offset < (*it)->end ? *it : nullptr;
}

std::optional<std::size_t> SheetSurvey::FindUnit(std::uint16_t row, std::uint16_t col) const {
  auto it = std::upper_bound(sorted_units.begin(), sorted_units.end(), std::pair<int, int>(row, col),
                             [&](const std::pair<int, int>& key, std::size_t u) {
                               return key.first != units[u].row ? key.first < units[u].row
                                                                : key.second < units[u].first;
                             });
  std::optional<std::size_t> found;
  while (it != sorted_units.begin()) {
    --it;
    const Unit& u = units[*it];
    if (u.row != row) break;
    if (u.first <= col && col <= u.last) {
      if (found) Refuse("the cell is stored twice in the sheet");
      found = *it;
    }
  }
  return found;
}

std::optional<std::size_t> SheetSurvey::RowRecord(std::uint16_t row) const {
  const auto it = std::lower_bound(rows.begin(), rows.end(), std::pair<std::uint16_t, std::size_t>(row, 0),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (it != rows.end() && it->first == row) return it->second;
  return std::nullopt;
}

}  // namespace velumin::xls::patch
