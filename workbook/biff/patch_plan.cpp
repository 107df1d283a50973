// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The patcher's second stage: what each edit does to the surveyed sheet.
#include <algorithm>
#include <cstring>

#include "core/unicode.h"
#include "workbook/biff/patch_stages.h"

namespace velumin::xls::patch {
namespace {

using biff::PutU16;
using biff::PutU32;
using biff::U16;
using biff::U32;
namespace id = biff::id;

constexpr std::uint16_t kDefaultCellXf = 15;  // the "Normal" cell format Excel gives unformatted cells

// Allocates `size` zeroed bytes and writes the row, column and format header that every
// single-cell record starts with; callers fill in whatever follows offset 6, and a BLANK is
// exactly these 6 bytes.
Bytes CellHeader(std::uint16_t row, std::uint16_t col, std::uint16_t xf, std::size_t size) {
  Bytes d(size);
  PutU16(d.data(), row);
  PutU16(d.data() + 2, col);
  PutU16(d.data() + 4, xf);
  return d;
}

// Text goes into an inline-string LABEL record rather than a LABELSST: the shared string table,
// its EXTSST and the globals stay byte-identical (the SST's total reference count may then be off
// by the replaced cells, which readers do not rely on).
void AppendLabel(Bytes& out, std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                 const std::string& text) {
  const std::optional<std::u16string> utf16 = CheckedUtf8ToUtf16(text);
  // Refuse throws, so invalid text leaves the output untouched.
  if (!utf16) Refuse("cell text is not valid UTF-8");
  const std::u16string& units = *utf16;
  // The limit counts UTF-16 units, so a character outside the Basic Multilingual Plane uses two of
  // the 255.
  if (units.size() > 255) Refuse("a cell text longer than 255 characters cannot be written in place");
  // A single unit above 0xFF makes every unit take two bytes. For example, "abc" gives 9 + 3 = 12
  // data bytes, while "a€" (0x20AC) gives 9 + 2 × 2 = 13.
  const bool wide = std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 0xFF; });
  Bytes d = CellHeader(row, col, xf, 9 + units.size() * (wide ? 2 : 1));
  // The character count goes at offset 6 and the encoding flag at offset 8; 0x01 marks two-byte
  // units.
  PutU16(d.data() + 6, static_cast<std::uint16_t>(units.size()));
  d[8] = wide ? 0x01 : 0x00;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (wide) {
      PutU16(d.data() + 9 + 2 * i, units[i]);
    } else {
      // Every unit is at most 0xFF in this branch, so the narrowing cast keeps each value.
      d[9 + i] = static_cast<std::uint8_t>(units[i]);
    }
  }
  AppendRecord(out, id::kLabel, d);
}

// A NUMBER is the 6-byte header plus the 8 bytes of the double, written as its low 32 bits at
// offset 6 and its high 32 bits at offset 10.
void AppendNumber(Bytes& out, std::uint16_t row, std::uint16_t col, std::uint16_t xf, double value) {
  Bytes d = CellHeader(row, col, xf, 14);
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(d.data() + 6, static_cast<std::uint32_t>(bits));
  PutU32(d.data() + 10, static_cast<std::uint32_t>(bits >> 32));
  AppendRecord(out, id::kNumber, d);
}

void AppendBlank(Bytes& out, std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  AppendRecord(out, id::kBlank, CellHeader(row, col, xf, 6));
}

// One untouched run of a MULRK (entries of 6 bytes: xf, RK) or MULBLANK (entries of 2 bytes: xf),
// written back as the single-cell record when only one cell is left.
void AppendRun(Bytes& out, bool rk, std::uint16_t row, std::uint16_t first,
               std::span<const std::uint8_t> entries) {
  // `entries` holds only the per-cell bytes, from offset 4 up to but not including the record's
  // trailing last-column field.
  const std::size_t width = rk ? 6 : 2;
  const std::size_t count = entries.size() / width;
  // An empty run appends nothing; this happens when an edited cell sits at the start or end of the
  // record, or two edited cells are adjacent.
  if (count == 0) return;
  // A lone cell becomes an RK (row, column, xf, RK value: 10 bytes) or a BLANK (6 bytes).
  if (count == 1) {
    Bytes d(4 + width);
    PutU16(d.data(), row);
    PutU16(d.data() + 2, first);
    std::memcpy(d.data() + 4, entries.data(), width);
    AppendRecord(out, rk ? id::kRk : id::kBlank, d);
    return;
  }
  // The layout is row, first column, entries, then the last column. For example, three blank
  // entries from column 5 make 6 + 6 = 12 bytes with last column 7.
  Bytes d(6 + entries.size());
  PutU16(d.data(), row);
  PutU16(d.data() + 2, first);
  std::memcpy(d.data() + 4, entries.data(), entries.size());
  PutU16(d.data() + 4 + entries.size(), static_cast<std::uint16_t>(first + count - 1));
  AppendRecord(out, rk ? id::kMulRk : id::kMulBlank, d);
}

// Holds the survey by reference and changes it (blocks, order, touched flags, new rows and cells)
// while filling plan_. Apply moves plan_ out, so each instance serves one Apply call.
class Planner {
 public:
  Planner(SheetSurvey& survey, const GlobalsInfo& g) : sv_(survey), g_(g) {}

  // Edits are grouped by the kept cell record that holds their cell. An edit to a cell with no
  // record becomes a new cell, unless it is a Clear, which then has nothing to do.
  SheetPlan Apply(std::span<const CellEdit> edits) {
    std::map<std::size_t, std::vector<const CellEdit*>> unit_edits;
    for (const CellEdit& e : edits) {
      const std::optional<std::size_t> u = sv_.FindUnit(e.row, e.col);
      if (u) {
        unit_edits[*u].push_back(&e);
      } else if (e.kind != CellEdit::Kind::Clear) {
        AddCell(e);
      }
      // Clears never widen anything, and no range is ever shrunk.
      if (e.kind != CellEdit::Kind::Clear) Widen(e.row, e.col);
    }
    // Existing records are replaced only after every new cell has been placed; the map visits
    // units in index order.
    for (const auto& [u, list] : unit_edits) ReplaceUnit(sv_.units[u], list);
    return std::move(plan_);
  }

 private:
  const std::uint8_t* Data(std::size_t offset) const { return sv_.Data(offset); }

  // The format an empty cell shows at this place: the row's, else the column's, else the default.
  std::uint16_t DefaultXf(std::uint16_t row, std::uint16_t col) const {
    if (const auto r = sv_.RowRecord(row)) {
      // ROW data bytes 12–15: when bit 0x80 is set the row has its own format, whose index sits in
      // bits 16–27.
      const std::uint32_t flags = U32(Data(*r) + 12);
      if (flags & 0x80) return static_cast<std::uint16_t>((flags >> 16) & 0x0FFF);
    }
    // The first COLINFO whose column range covers `col` decides.
    for (const auto& c : sv_.colinfo) {
      if (c.first <= col && col <= c.last) return c.xf;
    }
    // XF 15 is used when the globals define at least 16 XFs and XF 15 is a cell XF. Otherwise the
    // first cell XF is used, and 0 when there is none.
    if (g_.xf_is_style.size() > kDefaultCellXf && !g_.xf_is_style[kDefaultCellXf]) return kDefaultCellXf;
    for (std::size_t i = 0; i < g_.xf_is_style.size(); ++i) {
      if (!g_.xf_is_style[i]) return static_cast<std::uint16_t>(i);
    }
    return 0;
  }

  // A Clear writes a BLANK only when the cell's format differs from what an empty cell shows
  // there. Otherwise nothing is written, and the cell vanishes from the output.
  void AppendEdit(Bytes& out, const CellEdit& e, std::uint16_t xf) const {
    if (e.kind == CellEdit::Kind::Text) {
      AppendLabel(out, e.row, e.col, xf, e.text);
    } else if (e.kind == CellEdit::Kind::Number) {
      AppendNumber(out, e.row, e.col, xf, e.number);
    } else if (xf != DefaultXf(e.row, e.col)) {
      AppendBlank(out, e.row, e.col, xf);  // an emptied cell keeps its format
    }
  }

  void ReplaceUnit(const Unit& u, const std::vector<const CellEdit*>& list) {
    const std::uint16_t record_id = u.id;
    // Refused before any output is built, so nothing of the plan is half-written.
    if (record_id == id::kFormula) Refuse("a formula cell cannot be overwritten");
    const std::uint8_t* d = Data(u.begin);
    Bytes out;
    bool changed = false;
    if (record_id == id::kMulRk || record_id == id::kMulBlank) {
      const bool rk = record_id == id::kMulRk;
      const std::size_t width = rk ? 6 : 2;
      // `run_start` is the first column of the current untouched stretch. For example, with
      // MULBLANK columns 2..6 and an edit at 4: flush(4) writes columns 2..3, the edit follows,
      // run_start becomes 5, and flush(7) writes 5..6.
      std::size_t run_start = u.first;
      auto flush = [&](std::size_t upto) {
        AppendRun(
            out, rk, u.row, static_cast<std::uint16_t>(run_start),
            std::span<const std::uint8_t>(d + 4 + (run_start - u.first) * width, (upto - run_start) * width));
      };
      std::size_t k = 0;
      for (std::size_t col = u.first; col <= u.last; ++col) {
        const CellEdit* e = nullptr;
        while (k < list.size() && list[k]->col < col) ++k;
        if (k < list.size() && list[k]->col == col) e = list[k];
        if (!e) continue;
        // The xf is the first two bytes of this column's entry in both MULRK and MULBLANK.
        const std::uint16_t xf = U16(d + 4 + (col - u.first) * width);
        // Emptying a blank that keeps a format changes nothing.
        if (!rk && e->kind == CellEdit::Kind::Clear &&
            xf != DefaultXf(u.row, static_cast<std::uint16_t>(col)))
          continue;
        flush(col);
        AppendEdit(out, *e, xf);
        run_start = col + 1;
        changed = true;
      }
      // Writes whatever stretch follows the last edited column.
      flush(u.last + 1u);
    } else {
      // A single-cell record holds one cell; the last edit in the list for it is the one applied.
      const CellEdit& e = *list.back();
      const std::uint16_t xf = U16(d + 4);
      if (record_id == id::kBlank && e.kind == CellEdit::Kind::Clear) {
        // A blank that already shows the default format is dropped, so `out` stays empty and the
        // record is deleted.
        changed = xf == DefaultXf(u.row, u.first);  // a formatted blank stays as it is
      } else {
        AppendEdit(out, e, xf);
        changed = true;
      }
    }
    // Unchanged units get no entry, and their block is not touched, so emission can copy it as
    // bytes.
    if (!changed) return;
    plan_.replaced[u.begin] = std::move(out);
    Touch(u.begin);
  }

  // Marks the existing block containing `offset` so emission rewrites it record by record; an
  // offset outside every block marks nothing.
  void Touch(std::size_t offset) {
    if (Block* b = sv_.BlockAt(offset)) b->touched = true;
  }

  // The record's data is copied on first use, so later widenings of the same ROW or DIMENSIONS
  // build on earlier ones.
  Bytes& Modified(std::size_t offset) {
    auto it = plan_.modified.find(offset);
    if (it == plan_.modified.end()) {
      it = plan_.modified.emplace(offset, Bytes(Data(offset), Data(offset) + sv_.SizeAt(offset))).first;
    }
    return it->second;
  }

  // A ROW holds its first column at offset 2 and one past its last at offset 4. An empty range is
  // replaced outright. For example, 3..5 widened by column 7 gives 3..8 and returns true.
  static bool WidenRow(Bytes& row, std::uint16_t col) {
    std::uint16_t mic = U16(row.data() + 2), mac = U16(row.data() + 4);
    const std::uint16_t old_mic = mic, old_mac = mac;
    if (mac <= mic) {
      mic = col;
      mac = static_cast<std::uint16_t>(col + 1);
    } else {
      mic = std::min(mic, col);
      mac = std::max<std::uint16_t>(mac, static_cast<std::uint16_t>(col + 1));
    }
    PutU16(row.data() + 2, mic);
    PutU16(row.data() + 4, mac);
    return mic != old_mic || mac != old_mac;
  }

  // ROW (first and last column), DIMENSIONS and INDEX (first and last row) cover a written cell.
  void Widen(std::uint16_t row, std::uint16_t col) {
    // Only ROW records of edited rows are known here, and a block is touched only when the bytes
    // actually changed.
    if (const auto r = sv_.RowRecord(row)) {
      if (WidenRow(Modified(*r), col)) Touch(*r);
    }
    // DIMENSIONS holds 32-bit first and one-past-last rows, then 16-bit first and one-past-last
    // columns; it lands in `modified` even when nothing widens.
    if (sv_.dimensions) {
      Bytes& d = Modified(*sv_.dimensions);
      std::uint32_t rw_mic = U32(d.data()), rw_mac = U32(d.data() + 4);
      std::uint16_t col_mic = U16(d.data() + 8), col_mac = U16(d.data() + 10);
      if (rw_mac <= rw_mic || col_mac <= col_mic) {
        rw_mic = row;
        rw_mac = row + 1u;
        col_mic = col;
        col_mac = static_cast<std::uint16_t>(col + 1);
      } else {
        rw_mic = std::min<std::uint32_t>(rw_mic, row);
        rw_mac = std::max<std::uint32_t>(rw_mac, row + 1u);
        col_mic = std::min(col_mic, col);
        col_mac = std::max<std::uint16_t>(col_mac, static_cast<std::uint16_t>(col + 1));
      }
      PutU32(d.data(), rw_mic);
      PutU32(d.data() + 4, rw_mac);
      PutU16(d.data() + 8, col_mic);
      PutU16(d.data() + 10, col_mac);
    }
    // The range is half-open; kNone means no cell has been written yet.
    auto& rows = plan_.index_rows;
    if (rows.first == kNone) {
      rows = {row, row + 1u};
    } else {
      rows.first = std::min<std::size_t>(rows.first, row);
      rows.second = std::max<std::size_t>(rows.second, row + 1u);
    }
  }

  // Looks for a ROW record this plan already added, across every block in output order, and
  // reports its block through `block`.
  NewRow* FindNewRow(std::uint16_t row, Block** block) {
    for (Block* b : sv_.order) {
      for (NewRow& r : b->new_rows) {
        if (r.row == row) {
          *block = b;
          return &r;
        }
      }
    }
    return nullptr;
  }

  // Builds a 16-byte ROW spanning only `col` at the sheet's default height; bytes 8–11 stay zero.
  Bytes MakeRow(std::uint16_t row, std::uint16_t col) const {
    Bytes d(16, 0);
    PutU16(d.data(), row);
    PutU16(d.data() + 2, col);
    PutU16(d.data() + 4, static_cast<std::uint16_t>(col + 1));
    PutU16(d.data() + 6, sv_.default_height);
    PutU32(d.data() + 12, 0x000F0100);  // reserved bit 8 set, row format 15 (unused: not ghost-dirty)
    return d;
  }

  // The new block belongs to sv_.blocks and has no byte range. new_blocks tells emission that
  // blocks were added.
  Block* NewBlockAt(std::size_t position) {
    sv_.blocks.push_back(std::make_unique<Block>());
    Block* b = sv_.blocks.back().get();
    b->is_new = true;
    b->touched = true;
    sv_.order.insert(sv_.order.begin() + static_cast<std::ptrdiff_t>(position), b);
    plan_.new_blocks = true;
    return b;
  }

  // The block that takes a ROW record for a row that has none.
  Block* HostFor(int row) {
    const std::vector<Block*>& order = sv_.order;
    std::vector<std::size_t> with_rows;
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (order[k]->row_count() > 0) with_rows.push_back(k);
    }
    // When no block has rows, the first block (cells only) takes the row; with no block at all, a
    // new one is started if the sheet has a place for one.
    if (with_rows.empty()) {
      if (!order.empty()) return order.front();
      if (!sv_.has_place) Refuse("the sheet has no place for a cell table");
      return NewBlockAt(0);
    }
    // Blocks with rows must cover strictly ascending row ranges, or before/after below would be
    // meaningless.
    for (std::size_t k = 1; k < with_rows.size(); ++k) {
      if (order[with_rows[k - 1]]->max_row >= order[with_rows[k]]->min_row) Refuse("row blocks out of order");
    }
    // With DBCELL or INDEX in use, a block holds at most 32 rows; otherwise there is no limit.
    const std::size_t limit = sv_.uses_dbcell ? 32 : static_cast<std::size_t>(-1);
    Block* before = nullptr;
    Block* after = nullptr;
    std::size_t before_pos = 0, after_pos = 0;
    // `before` ends as the last block wholly above `row`, and `after` as the first block wholly
    // below it. A block whose range contains `row` is used directly.
    for (const std::size_t k : with_rows) {
      Block* b = order[k];
      if (b->min_row <= row && row <= b->max_row) {
        if (b->row_count() >= limit) Refuse("the row's block is full");
        return b;
      }
      if (b->max_row < row) {
        before = b;
        before_pos = k;
      } else if (!after) {
        after = b;
        after_pos = k;
      }
    }
    if (!sv_.uses_dbcell) return before ? before : after;
    // If every block keeps its rows within one 32-row band (row / 32), the new row must share the
    // band. Otherwise the block's span including the row must stay under 32: rows 30..50 plus row
    // 62 gives 32, which does not fit.
    bool aligned = true;
    for (const std::size_t k : with_rows)
      aligned = aligned && order[k]->min_row / 32 == order[k]->max_row / 32;
    auto fits = [&](const Block* b) {
      if (!b || b->row_count() >= limit) return false;
      if (aligned) return b->min_row / 32 == row / 32;
      return std::max(b->max_row, row) - std::min(b->min_row, row) < 32;
    };
    if (fits(before)) return before;
    if (fits(after)) return after;
    // The new block goes right after `before`, or else at `after`'s position, ahead of it.
    return NewBlockAt(before ? before_pos + 1 : after_pos);
  }

  void AddCell(const CellEdit& e) {
    // The format is read before any new ROW is made, so a brand-new row contributes no format.
    const std::uint16_t xf = DefaultXf(e.row, e.col);
    Block* b = nullptr;
    if (const auto r = sv_.RowRecord(e.row)) {
      b = sv_.BlockAt(*r);
      if (!b) Bad("ROW record outside the cell table");
    } else if (NewRow* nr = FindNewRow(e.row, &b)) {
      WidenRow(nr->data, e.col);
    } else {
      b = HostFor(e.row);
      // An existing block's ROW records must be ascending for the anchor search below.
      if (!b->is_new && !b->rows_sorted) Refuse("ROW records out of order");
      NewRow nr2{e.row, b->begin, MakeRow(e.row, e.col)};
      // Writers that leave out ROW records may already have cells in this row.
      auto it = std::lower_bound(sv_.sorted_units.begin(), sv_.sorted_units.end(), e.row,
                                 [&](std::size_t u, std::uint16_t row) { return sv_.units[u].row < row; });
      for (; it != sv_.sorted_units.end() && sv_.units[*it].row == e.row; ++it) {
        WidenRow(nr2.data, sv_.units[*it].first);
        WidenRow(nr2.data, sv_.units[*it].last);
      }
      if (!b->is_new) {
        // Before the block's first ROW of a later row, else right after its last ROW record.
        std::optional<std::size_t> before, after_last;
        ForEachRecord(sv_.s, b->begin, b->end, b->depth, [&](const SheetRecord& r) {
          if (r.nested || r.id != id::kRow) return;
          if (!before && U16(Data(r.offset)) > e.row) before = r.offset;
          after_last = r.end();
        });
        nr2.anchor = before ? *before : after_last ? *after_last : b->begin;
      }
      b->new_rows.push_back(std::move(nr2));
      // Include runs after the push, so later HostFor calls see this row in the block's range.
      b->Include(e.row);
    }
    b->touched = true;
    NewCell cell{b->end, {}};
    AppendEdit(cell.records, e, xf);
    if (!b->is_new) {
      // Before the block's first cell that comes after it, else before its DBCELL or at its end.
      cell.anchor = b->dbcell ? *b->dbcell : b->end;
      bool found = false;
      ForEachRecord(sv_.s, b->begin, b->end, b->depth, [&](const SheetRecord& r) {
        // Finds the first sheet-level cell record ordered after (row, col); chart records nested
        // in the block are skipped.
        if (found || r.nested || !IsCellRecord(r.id)) return;
        const std::uint16_t row = U16(Data(r.offset)), first = U16(Data(r.offset) + 2);
        if (row > e.row || (row == e.row && first > e.col)) {
          cell.anchor = r.offset;
          found = true;
        }
      });
    }
    b->new_cells.push_back(std::move(cell));
  }

  // The survey is not const, because the plan adds blocks, rows and cells to it.
  SheetSurvey& sv_;
  const GlobalsInfo& g_;
  SheetPlan plan_;
};

}  // namespace

SheetPlan PlanEdits(SheetSurvey& survey, const GlobalsInfo& globals, std::span<const CellEdit> edits) {
  return Planner(survey, globals).Apply(edits);
}

}  // namespace velumin::xls::patch
