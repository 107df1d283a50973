// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The cell patcher's three stages, run in turn over one worksheet by PatchWorkbookStream:
//   - the survey (patch_survey.cpp) walks the sheet once and keeps what the edits need: the records
//     of their rows, the row blocks, the INDEX, DIMENSIONS and DBCELL records;
//   - the plan (patch_plan.cpp) decides what each edit does: which cell records are replaced, which
//     ROW and DIMENSIONS records change, which blocks take new rows and cells (new blocks included);
//   - the emission (patch_emit.cpp) writes the sheet anew: untouched blocks as byte ranges, touched
//     ones record by record, then fills in DBCELL and INDEX once every offset is known.
// Internal to the patcher; callers use biff_patch.h.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "workbook/biff/biff_format.h"
#include "workbook/biff/biff_patch.h"

namespace velumin::xls::patch {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

[[noreturn]] inline void Bad(const std::string& what) { throw XlsError(XlsErrorCode::BadRecord, what); }
[[noreturn]] inline void Refuse(const std::string& what) { throw XlsError(XlsErrorCode::Unsupported, what); }

inline bool IsCellRecord(std::uint16_t i) {
  namespace id = biff::id;
  switch (i) {
    case id::kNumber:
    case id::kRk:
    case id::kMulRk:
    case id::kLabelSst:
    case id::kLabel:
    case id::kRString:
    case id::kBlank:
    case id::kMulBlank:
    case id::kBoolErr:
    case id::kFormula:
      return true;
    default:
      return false;
  }
}

// Records that belong to the FORMULA before them.
inline bool IsFormulaTail(std::uint16_t i) {
  namespace id = biff::id;
  return i == id::kString || i == id::kShrFmla || i == id::kArray || i == id::kTable || i == id::kContinue;
}

// Appends one record; refuses data past the BIFF8 record size.
void AppendRecord(Bytes& out, std::uint16_t record_id, std::span<const std::uint8_t> data);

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

// The globals' sheet list and cell formats; every sheet position checked.
GlobalsInfo ScanGlobals(std::span<const std::uint8_t> stream);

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
  std::size_t old_rows = 0;  // its ROW records
  int last_row = -1;         // of the latest ROW record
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
    const biff::Record r = biff::RecordAt(s, pos);
    pos = r.end();
    const bool nested = depth > 0 || r.id == biff::id::kBof;
    if (r.id == biff::id::kBof) ++depth;
    if (r.id == biff::id::kEof && depth > 0) --depth;
    f(SheetRecord{r.id, nested, r.offset, r.data.size()});
  }
}

struct ColInfo {
  std::uint16_t first, last, xf;
};

// What one walk over the sheet found. What the edits need (their rows' ROW records and cells, the
// blocks that may take new rows) is kept; the rest is only counted.
struct SheetSurvey {
  std::span<const std::uint8_t> s;
  std::size_t start = 0, end = 0;                           // the sheet's substream: its BOF, after its EOF
  std::vector<std::uint64_t> edited_rows;                   // bit per row
  std::vector<Unit> units;                                  // cells of edited rows
  std::vector<std::size_t> sorted_units;                    // into units, by (row, first column)
  std::vector<std::pair<std::uint16_t, std::size_t>> rows;  // (row, ROW record) of edited rows, by row
  std::vector<std::size_t> dbcells;
  std::vector<std::size_t> indexes;
  std::optional<std::size_t> dimensions;
  std::vector<ColInfo> colinfo;
  std::uint16_t default_height = 0x00FF;
  bool uses_dbcell = false;
  bool has_place = true;                         // a cell table can be started where there is none
  std::size_t region_begin = 0, region_end = 0;  // the cell table's bytes
  std::vector<std::unique_ptr<Block>> blocks;
  std::vector<Block*> order;     // blocks in output order; the plan adds new ones
  std::vector<Block*> existing;  // the sheet's own blocks, in stream order

  const std::uint8_t* Data(std::size_t offset) const { return s.data() + offset + 4; }
  std::size_t SizeAt(std::size_t offset) const { return biff::U16(s.data() + offset + 2); }
  bool EditedRow(std::uint16_t row) const { return (edited_rows[row / 64] >> (row % 64)) & 1; }
  // The existing block whose bytes hold the record at offset.
  Block* BlockAt(std::size_t offset) const;
  // The kept cell record that holds (row, col); refuses a cell stored twice.
  std::optional<std::size_t> FindUnit(std::uint16_t row, std::uint16_t col) const;
  // The ROW record of an edited row.
  std::optional<std::size_t> RowRecord(std::uint16_t row) const;
};

// Walks the worksheet whose BOF is at `start` for the given edits (sorted by cell).
SheetSurvey SurveySheet(std::span<const std::uint8_t> stream, std::size_t start,
                        std::span<const CellEdit> edits);

// What the edits change. The new rows and cells go into the survey's blocks, new blocks into its
// order.
struct SheetPlan {
  bool new_blocks = false;
  std::map<std::size_t, Bytes> replaced;  // cell record -> the records that take its place
  std::map<std::size_t, Bytes> modified;  // ROW, DIMENSIONS -> new data
  std::pair<std::size_t, std::size_t> index_rows{kNone, kNone};  // rows the written cells span
};

SheetPlan PlanEdits(SheetSurvey& survey, const GlobalsInfo& globals, std::span<const CellEdit> edits);

// The patched sheet: appended to out, which holds the stream's bytes before the sheet.
class SheetEmitter {
 public:
  SheetEmitter(const SheetSurvey& survey, const SheetPlan& plan) : sv_(survey), plan_(plan), s_(survey.s) {}

  void Emit(Bytes& out);

  // The byte ranges of the sheet that went into the output unchanged, in stream order.
  const std::vector<CopiedRange>& copied() const { return copied_; }

  // Offsets after the sheet move by delta, offsets before it stay.
  static std::uint32_t Shift(std::uint32_t v, std::size_t old_end, std::int64_t delta);

 private:
  struct Placed {
    std::uint16_t row;
    std::size_t pos;   // offset in the patched stream
    std::size_t size;  // whole record
  };

  std::uint32_t Remap(std::uint32_t v, std::int64_t delta) const;
  void Moved(std::size_t offset, std::size_t to) { moved_.emplace_back(offset, to); }
  std::optional<std::size_t> NewPosition(std::size_t v) const;
  void Copy(Bytes& out, std::size_t from, std::size_t size);
  void EmitOriginals(Bytes& out, std::size_t from, std::size_t to);
  void EmitOriginal(Bytes& out, const SheetRecord& r);
  void EmitCells(Bytes& out, const Bytes& records, std::vector<Placed>& cells);
  void EmitNewRows(Bytes& out, const Block& b, std::size_t anchor, std::vector<Placed>& rows);
  void EmitNewCells(Bytes& out, const Block& b, std::size_t anchor, std::vector<Placed>& cells);
  void EmitBlock(Bytes& out, const Block& b);
  void FillDbCell(Bytes& out, std::size_t at, const std::vector<Placed>& rows,
                  const std::vector<Placed>& cells);
  bool IndexConsistent(std::size_t i) const;
  std::size_t IndexEntries(std::size_t i) const;
  void FillIndexes(Bytes& out);

  const SheetSurvey& sv_;
  const SheetPlan& plan_;
  std::span<const std::uint8_t> s_;
  std::vector<std::pair<std::size_t, std::size_t>> moved_;  // records written anew: old start, new start
  std::vector<CopiedRange> copied_;
  std::vector<std::pair<std::size_t, std::size_t>> index_at_;
  std::vector<std::size_t> new_dbcells_;
};

}  // namespace velumin::xls::patch
