// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/biff_patch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "workbook/biff/biff_format.h"
#include "workbook/bytes/utf16.h"
#include "workbook/biff/patch_check.h"

namespace velumin::xls {
namespace {

using biff::PutU16;
using biff::PutU32;
using biff::Record;
using biff::RecordAt;
using biff::U16;
using biff::U32;
namespace id = biff::id;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Bad(const std::string& what) { throw XlsError(XlsErrorCode::BadRecord, what); }
[[noreturn]] void Refuse(const std::string& what) { throw XlsError(XlsErrorCode::Unsupported, what); }

constexpr std::uint16_t kDefaultCellXf = 15;  // the "Normal" cell format Excel gives unformatted cells

bool IsCellRecord(std::uint16_t i) {
  switch (i) {
    case id::kNumber: case id::kRk: case id::kMulRk: case id::kLabelSst: case id::kLabel:
    case id::kRString: case id::kBlank: case id::kMulBlank: case id::kBoolErr: case id::kFormula:
      return true;
    default:
      return false;
  }
}

// Records that belong to the FORMULA before them.
bool IsFormulaTail(std::uint16_t i) {
  return i == id::kString || i == id::kShrFmla || i == id::kArray || i == id::kTable || i == id::kContinue;
}

void AppendRecord(Bytes& out, std::uint16_t record_id, std::span<const std::uint8_t> data) {
  if (data.size() > biff::kMaxRecordData) Refuse("a record would exceed the BIFF8 size limit");
  const std::size_t at = out.size();
  out.resize(at + 4 + data.size());
  PutU16(out.data() + at, record_id);
  PutU16(out.data() + at + 2, static_cast<std::uint16_t>(data.size()));
  if (!data.empty()) std::memcpy(out.data() + at + 4, data.data(), data.size());
}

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
void AppendLabel(Bytes& out, std::uint16_t row, std::uint16_t col, std::uint16_t xf, const std::string& text) {
  const std::optional<std::u16string> utf16 = Utf8ToUtf16(text);
  if (!utf16) Refuse("cell text is not valid UTF-8");
  const std::u16string& units = *utf16;
  if (units.size() > 255) Refuse("a cell text longer than 255 characters cannot be written in place");
  const bool wide = std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 0xFF; });
  Bytes d = CellHeader(row, col, xf, 9 + units.size() * (wide ? 2 : 1));
  PutU16(d.data() + 6, static_cast<std::uint16_t>(units.size()));
  d[8] = wide ? 0x01 : 0x00;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (wide) {
      PutU16(d.data() + 9 + 2 * i, units[i]);
    } else {
      d[9 + i] = static_cast<std::uint8_t>(units[i]);
    }
  }
  AppendRecord(out, id::kLabel, d);
}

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
  const std::size_t width = rk ? 6 : 2;
  const std::size_t count = entries.size() / width;
  if (count == 0) return;
  if (count == 1) {
    Bytes d(4 + width);
    PutU16(d.data(), row);
    PutU16(d.data() + 2, first);
    std::memcpy(d.data() + 4, entries.data(), width);
    AppendRecord(out, rk ? id::kRk : id::kBlank, d);
    return;
  }
  Bytes d(6 + entries.size());
  PutU16(d.data(), row);
  PutU16(d.data() + 2, first);
  std::memcpy(d.data() + 4, entries.data(), entries.size());
  PutU16(d.data() + 4 + entries.size(), static_cast<std::uint16_t>(first + count - 1));
  AppendRecord(out, rk ? id::kMulRk : id::kMulBlank, d);
}

struct SheetPointer {
  std::size_t record_offset;  // BOUNDSHEET record in the globals
  std::uint32_t position;     // lbPlyPos
  std::uint8_t type;
};

struct GlobalsInfo {
  std::vector<SheetPointer> sheets;
  std::vector<bool> xf_is_style;
  std::size_t end = 0;
};

GlobalsInfo ScanGlobals(std::span<const std::uint8_t> stream) {
  if (stream.empty()) Bad("empty Workbook stream");
  GlobalsInfo g;
  Record r = RecordAt(stream, 0);
  biff::CheckBof(r, biff::kBofGlobals);
  for (std::size_t pos = r.end();;) {
    if (pos >= stream.size()) throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside the globals");
    r = RecordAt(stream, pos);
    pos = r.end();
    if (r.id == id::kEof) {
      g.end = pos;
      for (const SheetPointer& p : g.sheets) biff::CheckSheetPosition(stream, p.position);
      return g;
    }
    if (r.id == id::kFilePass) throw XlsError(XlsErrorCode::Encrypted, "the workbook is protected with a password");
    if (r.id == id::kBoundSheet) {
      if (r.data.size() < 8) Bad("BOUNDSHEET too short");
      g.sheets.push_back({r.offset, U32(r.data.data()), r.data[5]});
    } else if (r.id == id::kXf) {
      if (r.data.size() < 6) Bad("XF too short");
      g.xf_is_style.push_back((U16(r.data.data() + 4) & 0x0004) != 0);
    }
  }
}

// A cell record with the records that belong to it (a FORMULA's STRING, SHRFMLA, ARRAY, TABLE),
// as a byte range of the stream.
struct Unit {
  std::size_t begin, end;
  std::uint16_t id, row, first, last;
};

struct NewRow {
  std::uint16_t row;
  std::size_t anchor;  // stream offset of the record it goes before (existing blocks)
  Bytes data;
};

struct NewCell {
  std::size_t anchor;
  Bytes records;
};

// A row block: ROW records, then cell records, then (in files that have them) a DBCELL.
struct Block {
  bool is_new = false;
  std::size_t begin = 0, end = 0;  // byte range of an existing block
  int depth = 0;                   // chart nesting before its first record
  std::optional<std::size_t> dbcell;
  std::size_t old_rows = 0;        // its ROW records
  int last_row = -1;               // of the latest ROW record
  std::vector<NewRow> new_rows;
  std::vector<NewCell> new_cells;
  bool touched = false;
  bool rows_sorted = true;
  int min_row = -1, max_row = -1;
  std::size_t row_count() const { return old_rows + new_rows.size(); }
  void Include(int row) {
    if (min_row < 0 || row < min_row) min_row = row;
    if (max_row < 0 || row > max_row) max_row = row;
  }
};

// One record met while walking the sheet; records of embedded chart substreams are nested and never
// taken for the sheet's own.
struct SheetRecord {
  std::uint16_t id;
  bool nested;
  std::size_t offset;
  std::size_t size;  // data length
  std::size_t end() const { return offset + 4 + size; }
};

// Walks the records of [from, to) from the given chart nesting.
template <typename F>
void ForEachRecord(std::span<const std::uint8_t> s, std::size_t from, std::size_t to, int depth, F&& f) {
  for (std::size_t pos = from; pos < to;) {
    const Record r = RecordAt(s, pos);
    pos = r.end();
    const bool nested = depth > 0 || r.id == id::kBof;
    if (r.id == id::kBof) ++depth;
    if (r.id == id::kEof && depth > 0) --depth;
    f(SheetRecord{r.id, nested, r.offset, r.data.size()});
  }
}

// The sheet is walked once, record by record; what the edits need (their rows' ROW records and
// cells, the blocks that take new rows) is kept, the rest is only counted. Blocks the edits do not
// touch go into the output as byte ranges.
class SheetPatcher {
 public:
  SheetPatcher(std::span<const std::uint8_t> stream, const GlobalsInfo& g, std::size_t start,
               std::span<const CellEdit> edits)
      : s_(stream), g_(g), start_(start), edited_rows_(65536 / 64, 0) {
    for (const CellEdit& e : edits) edited_rows_[e.row / 64] |= std::uint64_t{1} << (e.row % 64);
    Survey();
  }

  std::size_t end() const { return end_; }

  void Apply(std::span<const CellEdit> edits) {
    std::map<std::size_t, std::vector<const CellEdit*>> unit_edits;
    for (const CellEdit& e : edits) {
      const std::optional<std::size_t> u = FindUnit(e.row, e.col);
      if (u) {
        unit_edits[*u].push_back(&e);
      } else if (e.kind != CellEdit::Kind::Clear) {
        AddCell(e);
      }
      if (e.kind != CellEdit::Kind::Clear) Widen(e.row, e.col);
    }
    for (const auto& [u, list] : unit_edits) ReplaceUnit(units_[u], list);
  }

  // Appends the patched substream to out, which holds the stream's bytes before the sheet.
  void Emit(Bytes& out) {
    if (out.size() != start_) Bad("patched sheet emitted at the wrong place");
    EmitOriginals(out, start_, region_begin_);
    for (Block* b : order_) EmitBlock(out, *b);
    EmitOriginals(out, region_end_, end_);
    FillIndexes(out);
  }

  // The byte ranges of the sheet that went into the output unchanged, in stream order.
  const std::vector<CopiedRange>& copied() const { return copied_; }

  // Where an absolute offset into this sheet points after the patch: into a record written anew,
  // to where that record went; into copied bytes, to where they went. Other offsets after the
  // sheet move by delta, offsets before it stay.
  std::uint32_t Remap(std::uint32_t v, std::int64_t delta) const {
    if (const auto to = NewPosition(v)) return static_cast<std::uint32_t>(*to);
    return Shift(v, end_, delta);
  }

  static std::uint32_t Shift(std::uint32_t v, std::size_t old_end, std::int64_t delta) {
    if (v < old_end) return v;
    const std::int64_t moved = static_cast<std::int64_t>(v) + delta;
    if (moved < 0 || moved > 0xFFFFFFFFll) Refuse("an offset would leave the 32-bit range");
    return static_cast<std::uint32_t>(moved);
  }

 private:
  const std::uint8_t* Data(std::size_t offset) const { return s_.data() + offset + 4; }
  std::size_t SizeAt(std::size_t offset) const { return U16(s_.data() + offset + 2); }
  bool EditedRow(std::uint16_t row) const { return (edited_rows_[row / 64] >> (row % 64)) & 1; }

  void Survey() {
    Record r = RecordAt(s_, start_);
    biff::CheckBof(r, biff::kBofWorksheet);
    std::size_t first = kNone, last_end = kNone;  // the cell table: first record, end of the last
    Block* cur = nullptr;
    bool past_rows = false;
    auto open = [&](std::size_t offset, int depth) {
      if (cur) cur->end = offset;
      blocks_.push_back(std::make_unique<Block>());
      cur = blocks_.back().get();
      cur->begin = offset;
      cur->depth = depth;
      order_.push_back(cur);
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
    for (std::size_t pos = r.end();;) {
      if (pos >= s_.size()) throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside a sheet");
      r = RecordAt(s_, pos);
      pos = r.end();
      const int depth_before = depth;
      const bool nested = depth > 0 || r.id == id::kBof;
      if (r.id == id::kBof) ++depth;
      if (r.id == id::kEof) {
        if (depth == 0) {
          end_ = pos;
          break;
        }
        --depth;
      }
      const std::uint8_t* d = r.data.data();
      const std::size_t n = r.data.size();
      if (in_formula_tail) {
        if (!nested && IsFormulaTail(r.id)) {
          if (formula != kNone) units_[formula].end = pos;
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
        if (r.id == id::kMulRk || r.id == id::kMulBlank) {
          const std::size_t width = r.id == id::kMulRk ? 6 : 2;
          if (n < 6 + width || (n - 6) % width != 0) Bad("MUL record length");
          u.last = U16(d + n - 2);
          if (u.last + 1u != u.first + (n - 6) / width) Bad("MUL record columns do not match its length");
        }
        if (first == kNone) first = r.offset;
        last_end = pos;
        other(r.offset, depth_before);
        formula = kNone;
        if (EditedRow(u.row)) {
          if (r.id == id::kFormula) formula = units_.size();
          units_.push_back(u);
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
          if (EditedRow(U16(d))) rows_.emplace_back(U16(d), r.offset);
          continue;
        }
        case id::kDbCell:
          if (n < 4 || n % 2 != 0) Bad("DBCELL length");
          dbcells_.push_back(r.offset);
          if (first == kNone) first = r.offset;
          last_end = pos;
          other(r.offset, depth_before);
          cur->dbcell = r.offset;
          cur->end = pos;
          cur = nullptr;
          continue;
        case id::kIndex:
          if (n < 16) Bad("INDEX too short");
          indexes_.push_back(r.offset);
          break;
        case id::kDimensions:
          if (!dimensions_) {
            if (n < 12) Bad("DIMENSIONS too short");
            dimensions_ = r.offset;
          }
          break;
        case id::kColInfo:
          if (n >= 8) colinfo_.push_back({U16(d), U16(d + 2), U16(d + 6)});
          break;
        case id::kDefaultRowHeight:
          if (n >= 4) default_height_ = U16(d + 2);
          break;
        default:
          break;
      }
      other(r.offset, depth_before);
    }
    uses_dbcell_ = !dbcells_.empty() || !indexes_.empty();
    if (first != kNone) {
      region_begin_ = first;
      region_end_ = last_end;
      // Records past the cell table went into blocks as the walk met them: cut them off.
      if (cur) cur->end = end_;
      while (!order_.empty() && order_.back()->begin >= region_end_) {
        order_.pop_back();
        blocks_.pop_back();
      }
      if (!order_.empty()) order_.back()->end = std::min(order_.back()->end, region_end_);
    } else {
      // No cell table yet: it belongs after DIMENSIONS.
      has_place_ = dimensions_.has_value();
      region_begin_ = region_end_ = dimensions_ ? *dimensions_ + 4 + SizeAt(*dimensions_) : end_;
      order_.clear();
      blocks_.clear();
    }
    existing_ = order_;
    // Both are in order already in every file written by a spreadsheet program.
    const auto by_row = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(rows_.begin(), rows_.end(), by_row)) std::stable_sort(rows_.begin(), rows_.end(), by_row);
    sorted_units_.resize(units_.size());
    for (std::size_t k = 0; k < units_.size(); ++k) sorted_units_[k] = k;
    const auto by_cell = [&](std::size_t a, std::size_t b) {
      return units_[a].row != units_[b].row ? units_[a].row < units_[b].row : units_[a].first < units_[b].first;
    };
    if (!std::is_sorted(sorted_units_.begin(), sorted_units_.end(), by_cell)) {
      std::stable_sort(sorted_units_.begin(), sorted_units_.end(), by_cell);
    }
  }

  // The existing block whose bytes hold the record at offset.
  Block* BlockAt(std::size_t offset) const {
    auto it = std::upper_bound(existing_.begin(), existing_.end(), offset,
                               [](std::size_t at, const Block* b) { return at < b->begin; });
    if (it == existing_.begin()) return nullptr;
    --it;
    return offset < (*it)->end ? *it : nullptr;
  }

  std::optional<std::size_t> FindUnit(std::uint16_t row, std::uint16_t col) const {
    auto it = std::upper_bound(sorted_units_.begin(), sorted_units_.end(), std::pair<int, int>(row, col),
                               [&](const std::pair<int, int>& key, std::size_t u) {
                                 return key.first != units_[u].row ? key.first < units_[u].row
                                                                   : key.second < units_[u].first;
                               });
    std::optional<std::size_t> found;
    while (it != sorted_units_.begin()) {
      --it;
      const Unit& u = units_[*it];
      if (u.row != row) break;
      if (u.first <= col && col <= u.last) {
        if (found) Refuse("the cell is stored twice in the sheet");
        found = *it;
      }
    }
    return found;
  }

  std::optional<std::size_t> RowRecord(std::uint16_t row) const {
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), std::pair<std::uint16_t, std::size_t>(row, 0),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (it != rows_.end() && it->first == row) return it->second;
    return std::nullopt;
  }

  // The format an empty cell shows at this place: the row's, else the column's, else the default.
  std::uint16_t DefaultXf(std::uint16_t row, std::uint16_t col) const {
    if (const auto r = RowRecord(row)) {
      const std::uint32_t flags = U32(Data(*r) + 12);
      if (flags & 0x80) return static_cast<std::uint16_t>((flags >> 16) & 0x0FFF);
    }
    for (const auto& c : colinfo_) {
      if (c.first <= col && col <= c.last) return c.xf;
    }
    if (g_.xf_is_style.size() > kDefaultCellXf && !g_.xf_is_style[kDefaultCellXf]) return kDefaultCellXf;
    for (std::size_t i = 0; i < g_.xf_is_style.size(); ++i) {
      if (!g_.xf_is_style[i]) return static_cast<std::uint16_t>(i);
    }
    return 0;
  }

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
    if (record_id == id::kFormula) Refuse("a formula cell cannot be overwritten");
    const std::uint8_t* d = Data(u.begin);
    Bytes out;
    bool changed = false;
    if (record_id == id::kMulRk || record_id == id::kMulBlank) {
      const bool rk = record_id == id::kMulRk;
      const std::size_t width = rk ? 6 : 2;
      std::size_t run_start = u.first;
      auto flush = [&](std::size_t upto) {
        AppendRun(out, rk, u.row, static_cast<std::uint16_t>(run_start),
                  std::span<const std::uint8_t>(d + 4 + (run_start - u.first) * width, (upto - run_start) * width));
      };
      std::size_t k = 0;
      for (std::size_t col = u.first; col <= u.last; ++col) {
        const CellEdit* e = nullptr;
        while (k < list.size() && list[k]->col < col) ++k;
        if (k < list.size() && list[k]->col == col) e = list[k];
        if (!e) continue;
        const std::uint16_t xf = U16(d + 4 + (col - u.first) * width);
        // Emptying a blank that keeps a format changes nothing.
        if (!rk && e->kind == CellEdit::Kind::Clear && xf != DefaultXf(u.row, static_cast<std::uint16_t>(col))) continue;
        flush(col);
        AppendEdit(out, *e, xf);
        run_start = col + 1;
        changed = true;
      }
      flush(u.last + 1u);
    } else {
      const CellEdit& e = *list.back();
      const std::uint16_t xf = U16(d + 4);
      if (record_id == id::kBlank && e.kind == CellEdit::Kind::Clear) {
        changed = xf == DefaultXf(u.row, u.first);  // a formatted blank stays as it is
      } else {
        AppendEdit(out, e, xf);
        changed = true;
      }
    }
    if (!changed) return;
    replaced_[u.begin] = std::move(out);
    Touch(u.begin);
  }

  void Touch(std::size_t offset) {
    if (Block* b = BlockAt(offset)) b->touched = true;
  }

  Bytes& Modified(std::size_t offset) {
    auto it = modified_.find(offset);
    if (it == modified_.end()) it = modified_.emplace(offset, Bytes(Data(offset), Data(offset) + SizeAt(offset))).first;
    return it->second;
  }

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
    if (const auto r = RowRecord(row)) {
      if (WidenRow(Modified(*r), col)) Touch(*r);
    }
    if (dimensions_) {
      Bytes& d = Modified(*dimensions_);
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
    if (index_rows_.first == kNone) {
      index_rows_ = {row, row + 1u};
    } else {
      index_rows_.first = std::min<std::size_t>(index_rows_.first, row);
      index_rows_.second = std::max<std::size_t>(index_rows_.second, row + 1u);
    }
  }

  NewRow* FindNewRow(std::uint16_t row, Block** block) {
    for (Block* b : order_) {
      for (NewRow& r : b->new_rows) {
        if (r.row == row) {
          *block = b;
          return &r;
        }
      }
    }
    return nullptr;
  }

  Bytes MakeRow(std::uint16_t row, std::uint16_t col) const {
    Bytes d(16, 0);
    PutU16(d.data(), row);
    PutU16(d.data() + 2, col);
    PutU16(d.data() + 4, static_cast<std::uint16_t>(col + 1));
    PutU16(d.data() + 6, default_height_);
    PutU32(d.data() + 12, 0x000F0100);  // reserved bit 8 set, row format 15 (unused: not ghost-dirty)
    return d;
  }

  Block* NewBlockAt(std::size_t position) {
    blocks_.push_back(std::make_unique<Block>());
    Block* b = blocks_.back().get();
    b->is_new = true;
    b->touched = true;
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position), b);
    new_blocks_ = true;
    return b;
  }

  // The block that takes a ROW record for a row that has none.
  Block* HostFor(int row) {
    std::vector<std::size_t> with_rows;
    for (std::size_t k = 0; k < order_.size(); ++k) {
      if (order_[k]->row_count() > 0) with_rows.push_back(k);
    }
    if (with_rows.empty()) {
      if (!order_.empty()) return order_.front();
      if (!has_place_) Refuse("the sheet has no place for a cell table");
      return NewBlockAt(0);
    }
    for (std::size_t k = 1; k < with_rows.size(); ++k) {
      if (order_[with_rows[k - 1]]->max_row >= order_[with_rows[k]]->min_row) Refuse("row blocks out of order");
    }
    const std::size_t limit = uses_dbcell_ ? 32 : static_cast<std::size_t>(-1);
    Block* before = nullptr;
    Block* after = nullptr;
    std::size_t before_pos = 0, after_pos = 0;
    for (const std::size_t k : with_rows) {
      Block* b = order_[k];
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
    if (!uses_dbcell_) return before ? before : after;
    bool aligned = true;
    for (const std::size_t k : with_rows) aligned = aligned && order_[k]->min_row / 32 == order_[k]->max_row / 32;
    auto fits = [&](const Block* b) {
      if (!b || b->row_count() >= limit) return false;
      if (aligned) return b->min_row / 32 == row / 32;
      return std::max(b->max_row, row) - std::min(b->min_row, row) < 32;
    };
    if (fits(before)) return before;
    if (fits(after)) return after;
    return NewBlockAt(before ? before_pos + 1 : after_pos);
  }

  void AddCell(const CellEdit& e) {
    const std::uint16_t xf = DefaultXf(e.row, e.col);
    Block* b = nullptr;
    if (const auto r = RowRecord(e.row)) {
      b = BlockAt(*r);
      if (!b) Bad("ROW record outside the cell table");
    } else if (NewRow* nr = FindNewRow(e.row, &b)) {
      WidenRow(nr->data, e.col);
    } else {
      b = HostFor(e.row);
      if (!b->is_new && !b->rows_sorted) Refuse("ROW records out of order");
      NewRow nr2{e.row, b->begin, MakeRow(e.row, e.col)};
      // Writers that leave out ROW records may already have cells in this row.
      auto it = std::lower_bound(sorted_units_.begin(), sorted_units_.end(), e.row,
                                 [&](std::size_t u, std::uint16_t row) { return units_[u].row < row; });
      for (; it != sorted_units_.end() && units_[*it].row == e.row; ++it) {
        WidenRow(nr2.data, units_[*it].first);
        WidenRow(nr2.data, units_[*it].last);
      }
      if (!b->is_new) {
        // Before the block's first ROW of a later row, else right after its last ROW record.
        std::optional<std::size_t> before, after_last;
        ForEachRecord(s_, b->begin, b->end, b->depth, [&](const SheetRecord& r) {
          if (r.nested || r.id != id::kRow) return;
          if (!before && U16(Data(r.offset)) > e.row) before = r.offset;
          after_last = r.end();
        });
        nr2.anchor = before ? *before : after_last ? *after_last : b->begin;
      }
      b->new_rows.push_back(std::move(nr2));
      b->Include(e.row);
    }
    b->touched = true;
    NewCell cell{b->end, {}};
    AppendEdit(cell.records, e, xf);
    if (!b->is_new) {
      // Before the block's first cell that comes after it, else before its DBCELL or at its end.
      cell.anchor = b->dbcell ? *b->dbcell : b->end;
      bool found = false;
      ForEachRecord(s_, b->begin, b->end, b->depth, [&](const SheetRecord& r) {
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

  // ---- output ----

  struct Placed {
    std::uint16_t row;
    std::size_t pos;   // offset in the patched stream
    std::size_t size;  // whole record
  };

  static std::size_t Here(const Bytes& out) { return out.size(); }

  // A record written anew (not copied): where its start went.
  void Moved(std::size_t offset, std::size_t to) { moved_.emplace_back(offset, to); }

  // The new offset of old offset v, if what it points at went into the output.
  std::optional<std::size_t> NewPosition(std::size_t v) const {
    const auto moved = std::lower_bound(moved_.begin(), moved_.end(), std::pair<std::size_t, std::size_t>(v, 0));
    if (moved != moved_.end() && moved->first == v) return moved->second;
    auto range = std::upper_bound(copied_.begin(), copied_.end(), v,
                                  [](std::size_t at, const CopiedRange& c) { return at < c.from; });
    if (range == copied_.begin()) return std::nullopt;
    --range;
    if (v >= range->from + range->size) return std::nullopt;
    return range->to + (v - range->from);
  }

  // Copies old bytes; a range that continues the previous one in both streams extends it.
  void Copy(Bytes& out, std::size_t from, std::size_t size) {
    if (size == 0) return;
    const std::size_t at = Here(out);
    out.insert(out.end(), s_.begin() + static_cast<std::ptrdiff_t>(from),
               s_.begin() + static_cast<std::ptrdiff_t>(from + size));
    if (!copied_.empty() && copied_.back().from + copied_.back().size == from &&
        copied_.back().to + copied_.back().size == at) {
      copied_.back().size += size;
    } else {
      copied_.push_back({from, at, size});
    }
  }

  // The bytes [from, to) as they were, apart from INDEX and changed ROW or DIMENSIONS records,
  // which are written anew.
  void EmitOriginals(Bytes& out, std::size_t from, std::size_t to) {
    std::vector<std::size_t> anew;
    for (const std::size_t i : indexes_) {
      if (i >= from && i < to) anew.push_back(i);
    }
    for (auto it = modified_.lower_bound(from); it != modified_.end() && it->first < to; ++it) anew.push_back(it->first);
    std::sort(anew.begin(), anew.end());
    std::size_t at = from;
    for (const std::size_t i : anew) {
      Copy(out, at, i - at);
      EmitOriginal(out, SheetRecord{U16(s_.data() + i), false, i, SizeAt(i)});
      at = i + 4 + SizeAt(i);
    }
    Copy(out, at, to - at);
  }

  void EmitOriginal(Bytes& out, const SheetRecord& r) {
    if (!r.nested && r.id == id::kIndex) {
      Moved(r.offset, Here(out));
      index_at_.emplace_back(r.offset, Here(out));
      Bytes d(16 + 4 * IndexEntries(r.offset) + (r.size - 16) % 4, 0);  // filled in once every offset is known
      AppendRecord(out, r.id, d);
      return;
    }
    if (const auto it = modified_.find(r.offset); it != modified_.end()) {
      Moved(r.offset, Here(out));
      AppendRecord(out, r.id, it->second);
      return;
    }
    Copy(out, r.offset, 4 + r.size);
  }

  void EmitCells(Bytes& out, const Bytes& records, std::vector<Placed>& cells) {
    for (std::size_t p = 0; p < records.size();) {
      const std::size_t size = 4 + U16(records.data() + p + 2);
      cells.push_back({U16(records.data() + p + 4), Here(out), size});
      out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(p),
                 records.begin() + static_cast<std::ptrdiff_t>(p + size));
      p += size;
    }
  }

  void EmitNewRows(Bytes& out, Block& b, std::size_t anchor, std::vector<Placed>& rows) {
    for (const NewRow& r : b.new_rows) {
      if (!b.is_new && r.anchor != anchor) continue;
      rows.push_back({r.row, Here(out), 4 + r.data.size()});
      AppendRecord(out, id::kRow, r.data);
    }
  }

  void EmitNewCells(Bytes& out, Block& b, std::size_t anchor, std::vector<Placed>& cells) {
    for (const NewCell& c : b.new_cells) {
      if (!b.is_new && c.anchor != anchor) continue;
      EmitCells(out, c.records, cells);
    }
  }

  void EmitBlock(Bytes& out, Block& b) {
    if (!b.is_new && !b.touched) {
      // Unchanged: its DBCELL's offsets are relative to the block, so the bytes go over as they are.
      EmitOriginals(out, b.begin, b.end);
      // A DBCELL ends its block.
      if (b.dbcell) new_dbcells_.push_back(Here(out) - 4 - SizeAt(*b.dbcell));
      return;
    }
    std::vector<Placed> rows, cells;
    std::optional<std::size_t> dbcell_at;
    if (b.is_new) {
      EmitNewRows(out, b, 0, rows);
      EmitNewCells(out, b, 0, cells);
      if (uses_dbcell_) {
        dbcell_at = Here(out);
        AppendRecord(out, id::kDbCell, Bytes(4 + 2 * rows.size(), 0));
      }
    } else {
      ForEachRecord(s_, b.begin, b.end, b.depth, [&](const SheetRecord& r) {
        EmitNewRows(out, b, r.offset, rows);
        EmitNewCells(out, b, r.offset, cells);
        if (const auto it = replaced_.find(r.offset); it != replaced_.end()) {
          if (!it->second.empty()) Moved(r.offset, Here(out));
          EmitCells(out, it->second, cells);  // a replaced cell has no records of its own after it
          return;
        }
        if (b.dbcell && r.offset == *b.dbcell) {
          Moved(r.offset, Here(out));
          dbcell_at = Here(out);
          AppendRecord(out, id::kDbCell, Bytes(4 + 2 * rows.size(), 0));
          return;
        }
        if (!r.nested && r.id == id::kDbCell) new_dbcells_.push_back(Here(out));
        // Positions for the block's new DBCELL.
        if (!r.nested && r.id == id::kRow) rows.push_back({U16(Data(r.offset)), Here(out), 0});
        if (!r.nested && IsCellRecord(r.id)) cells.push_back({U16(Data(r.offset)), Here(out), 0});
        EmitOriginal(out, r);
        if (!r.nested && r.id == id::kRow) rows.back().size = Here(out) - rows.back().pos;
      });
      EmitNewRows(out, b, b.end, rows);
      EmitNewCells(out, b, b.end, cells);
    }
    if (dbcell_at) {
      new_dbcells_.push_back(*dbcell_at);
      FillDbCell(out, *dbcell_at, rows, cells);
    }
  }

  // DBCELL: offset back to the block's first ROW, then for each ROW the offset of its first cell
  // record (for a row without cells, where its cells would start), each relative to the previous.
  void FillDbCell(Bytes& out, std::size_t at, const std::vector<Placed>& rows, const std::vector<Placed>& cells) {
    std::uint8_t* d = out.data() + at + 4;
    if (rows.empty()) return;
    PutU32(d, static_cast<std::uint32_t>(at - rows.front().pos));
    std::size_t base = rows.front().pos + rows.front().size;
    std::size_t c = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      while (c < cells.size() && cells[c].row < rows[k].row) ++c;
      const std::size_t first = c < cells.size() ? cells[c].pos : at;
      if (first < base || first - base > 0xFFFF) Refuse("a row block's cells are out of order");
      PutU16(d + 4 + 2 * k, static_cast<std::uint16_t>(first - base));
      base = first;
    }
  }

  bool IndexConsistent(std::size_t i) const {
    const std::size_t size = SizeAt(i);
    const std::size_t n = (size - 16) / 4;
    if ((size - 16) % 4 != 0 || n != dbcells_.size()) return false;
    for (std::size_t k = 0; k < n; ++k) {
      if (U32(Data(i) + 16 + 4 * k) != dbcells_[k]) return false;
    }
    return true;
  }

  std::size_t IndexEntries(std::size_t i) const {
    if (IndexConsistent(i)) {
      std::size_t n = dbcells_.size();
      for (const Block* b : order_) n += b->is_new && uses_dbcell_ ? 1 : 0;
      return n;
    }
    if (new_blocks_) Refuse("the sheet's INDEX does not match its row blocks");
    return (SizeAt(i) - 16) / 4;
  }

  void FillIndexes(Bytes& out) {
    std::sort(moved_.begin(), moved_.end());
    const std::int64_t delta = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(end_);
    for (const auto& [i, at] : index_at_) {
      const std::uint8_t* old = Data(i);
      std::uint8_t* d = out.data() + at + 4;
      const std::size_t size = SizeAt(i);
      std::uint32_t rw_mic = U32(old + 4), rw_mac = U32(old + 8);
      if (index_rows_.first != kNone) {
        if (rw_mac <= rw_mic) {
          rw_mic = static_cast<std::uint32_t>(index_rows_.first);
          rw_mac = static_cast<std::uint32_t>(index_rows_.second);
        } else {
          rw_mic = std::min<std::uint32_t>(rw_mic, static_cast<std::uint32_t>(index_rows_.first));
          rw_mac = std::max<std::uint32_t>(rw_mac, static_cast<std::uint32_t>(index_rows_.second));
        }
      }
      PutU32(d, U32(old));
      PutU32(d + 4, rw_mic);
      PutU32(d + 8, rw_mac);
      PutU32(d + 12, Remap(U32(old + 12), delta));
      if (IndexConsistent(i)) {
        if (16 + 4 * new_dbcells_.size() != size + 4 * (new_dbcells_.size() - dbcells_.size())) {
          Refuse("row blocks lost track of their DBCELL records");
        }
        for (std::size_t k = 0; k < new_dbcells_.size(); ++k) PutU32(d + 16 + 4 * k, static_cast<std::uint32_t>(new_dbcells_[k]));
      } else {
        const std::size_t n = (size - 16) / 4;
        for (std::size_t k = 0; k < n; ++k) PutU32(d + 16 + 4 * k, Remap(U32(old + 16 + 4 * k), delta));
        std::memcpy(d + 16 + 4 * n, old + 16 + 4 * n, (size - 16) % 4);
      }
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct ColInfo {
    std::uint16_t first, last, xf;
  };

  std::span<const std::uint8_t> s_;
  const GlobalsInfo& g_;
  std::size_t start_, end_ = 0;
  std::vector<std::uint64_t> edited_rows_;  // bit per row
  std::vector<Unit> units_;                 // cells of edited rows
  std::vector<std::size_t> sorted_units_;
  std::vector<std::pair<std::uint16_t, std::size_t>> rows_;  // (row, ROW record) of edited rows, by row
  std::vector<std::size_t> dbcells_;
  std::vector<std::size_t> indexes_;
  std::optional<std::size_t> dimensions_;
  std::vector<ColInfo> colinfo_;
  std::uint16_t default_height_ = 0x00FF;
  bool uses_dbcell_ = false;
  bool has_place_ = true;
  std::size_t region_begin_ = 0, region_end_ = 0;  // the cell table's bytes
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<Block*> order_;
  std::vector<Block*> existing_;  // the sheet's own blocks, in stream order
  bool new_blocks_ = false;
  std::map<std::size_t, Bytes> replaced_;  // cell record -> the records that take its place
  std::map<std::size_t, Bytes> modified_;  // ROW, DIMENSIONS -> new data
  std::pair<std::size_t, std::size_t> index_rows_{kNone, kNone};
  // filled while emitting
  std::vector<std::pair<std::size_t, std::size_t>> moved_;  // records written anew: old start, new start
  std::vector<CopiedRange> copied_;
  std::vector<std::pair<std::size_t, std::size_t>> index_at_;
  std::vector<std::size_t> new_dbcells_;
};

// Sorted by cell, the last edit of a cell wins; refuses what BIFF8 cannot hold.
std::vector<CellEdit> NormalizeEdits(std::span<const CellEdit> edits) {
  for (const CellEdit& e : edits) {
    if (e.col >= biff::kColumnLimit) Refuse("column past the last BIFF8 column");
    if (e.kind == CellEdit::Kind::Number && !std::isfinite(e.number)) Refuse("a number cell cannot hold NaN or infinity");
  }
  return LastEditPerCell(edits);
}

}  // namespace

// Only the sheet's own substream is rebuilt. The globals come first in the stream and keep every
// byte apart from the BOUNDSHEET positions, so the SST does not move and EXTSST needs no change.
std::vector<std::uint8_t> PatchWorkbookStream(std::span<const std::uint8_t> stream, std::size_t sheet_index,
                                              std::span<const CellEdit> edits) {
  std::vector<CopiedRange> copied;
  return PatchWorkbookStream(stream, sheet_index, edits, copied);
}

std::vector<std::uint8_t> PatchWorkbookStream(std::span<const std::uint8_t> stream, std::size_t sheet_index,
                                              std::span<const CellEdit> edits, std::vector<CopiedRange>& copied) {
  const GlobalsInfo g = ScanGlobals(stream);
  if (sheet_index >= g.sheets.size()) throw XlsError(XlsErrorCode::NoSheet, "no such sheet");
  const SheetPointer& target = g.sheets[sheet_index];
  if (target.type != 0) Refuse("only worksheets can be changed");
  const std::size_t start = target.position;
  if (start < g.end) Bad("sheet position inside the globals");
  const std::vector<CellEdit> list = NormalizeEdits(edits);

  SheetPatcher patcher(stream, g, start, list);
  const std::size_t old_end = patcher.end();
  for (const SheetPointer& p : g.sheets) {
    if (p.position > start && p.position < old_end) Bad("a sheet starts inside another sheet");
  }
  patcher.Apply(list);
  Bytes out;
  out.reserve(stream.size() + 4096);
  out.insert(out.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(start));
  patcher.Emit(out);
  const std::int64_t delta = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(old_end);
  out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(old_end), stream.end());

  // Everything after the sheet moved by delta: the BOUNDSHEET positions and the later sheets' INDEX.
  for (const SheetPointer& p : g.sheets) {
    PutU32(out.data() + p.record_offset + 4, SheetPatcher::Shift(p.position, old_end, delta));
  }
  for (const SheetPointer& p : g.sheets) {
    if (p.position < old_end) continue;
    int depth = 0;
    for (std::size_t pos = p.position;;) {
      if (pos >= stream.size()) throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside a sheet");
      const Record r = RecordAt(stream, pos);
      pos = r.end();
      if (r.id == id::kBof) ++depth;
      if (r.id == id::kEof && --depth == 0) break;
      if (r.id != id::kIndex || depth != 1 || r.data.size() < 16) continue;
      std::uint8_t* d = out.data() + static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(r.offset) + delta) + 4;
      // Values come from the original record, so a sheet listed twice is not shifted twice.
      const std::uint8_t* old = r.data.data();
      PutU32(d + 12, SheetPatcher::Shift(U32(old + 12), old_end, delta));
      for (std::size_t k = 16; k + 4 <= r.data.size(); k += 4) PutU32(d + k, SheetPatcher::Shift(U32(old + k), old_end, delta));
    }
  }

  VerifyPatchedStream(stream, out, sheet_index, list, patcher.copied());
  copied = patcher.copied();
  return out;
}

}  // namespace velumin::xls
