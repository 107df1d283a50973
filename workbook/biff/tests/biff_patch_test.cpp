// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/biff_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "workbook/biff/biff_format.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/biff/tests/layout_check.h"
#include "workbook/biff/tests/stream_builder.h"

namespace velumin::xls {
namespace {

using namespace testing;  // the stream builder
using Kind = CellEdit::Kind;

// Builds edits in the CellEdit aggregate order row, col, kind, text, number; the field a kind does
// not use is left empty or zero.
CellEdit Num(std::uint16_t row, std::uint16_t col, double v) { return {row, col, Kind::Number, {}, v}; }
CellEdit Txt(std::uint16_t row, std::uint16_t col, std::string t) {
  return {row, col, Kind::Text, std::move(t), 0};
}
CellEdit Clr(std::uint16_t row, std::uint16_t col) { return {row, col, Kind::Clear, {}, 0}; }

// One cell record reduced to its id, row, first and last column (equal for single-cell records)
// and the first cell's xf; the defaulted == lets whole rows be compared with EXPECT_EQ.
struct CellRec {
  std::uint16_t id, row, first, last, xf;
  bool operator==(const CellRec&) const = default;
};

// Lets gtest print a mismatching CellRec with its id in hex and its columns as a range.
std::ostream& operator<<(std::ostream& os, const CellRec& r) {
  return os << "{0x" << std::hex << r.id << std::dec << " r" << r.row << " c" << r.first << "-" << r.last
            << " xf" << r.xf << "}";
}

// The cell records of a sheet's substream, in stream order (xf of the first cell for MUL records).
std::vector<CellRec> CellRecords(const Bytes& s, std::size_t sheet) {
  // Starts at the sheet's BOF as the reader reports it; .at throws when the sheet index is out of
  // range.
  const std::uint32_t start = ReadWorkbookStream(s).sheets.at(sheet).bof_offset;
  std::vector<CellRec> out;
  // Each record is a 4-byte header (id, data length) followed by its data; the walk stops when a
  // full header no longer fits.
  for (std::size_t pos = start; pos + 4 <= s.size();) {
    const std::uint16_t id = Read16(s, pos), len = Read16(s, pos + 2);
    // Single-cell records all share the layout row at data offset 0, column at 2 and xf at 4, so
    // one branch reads them all.
    switch (id) {
      case 0x0203:
      case 0x027E:
      case 0x00FD:
      case 0x0204:
      case 0x0201:
      case 0x0205:
      case 0x0006:
      case 0x00D6:
        out.push_back({id, Read16(s, pos + 4), Read16(s, pos + 6), Read16(s, pos + 6), Read16(s, pos + 8)});
        break;
      // For MULRK and MULBLANK the last column sits in the data's final two bytes; a run over
      // columns 0 to 4 gives first 0 and last 4.
      case 0x00BD:
      case 0x00BE:
        out.push_back(
            {id, Read16(s, pos + 4), Read16(s, pos + 6), Read16(s, pos + 4 + len - 2), Read16(s, pos + 8)});
        break;
      default:
        break;
    }
    pos += 4 + len;
    // Checked after advancing, so the EOF record is consumed and the next sheet's records are
    // never reported.
    if (id == 0x000A) break;
  }
  return out;
}

// The data of every top-level record of one id in a sheet.
std::vector<Bytes> RecordsOf(const Bytes& s, std::size_t sheet, std::uint16_t wanted) {
  // Same walk as CellRecords, but it copies only the data after each header, so callers index
  // fields from offset 0.
  const std::uint32_t start = ReadWorkbookStream(s).sheets.at(sheet).bof_offset;
  std::vector<Bytes> out;
  for (std::size_t pos = start; pos + 4 <= s.size();) {
    const std::uint16_t id = Read16(s, pos), len = Read16(s, pos + 2);
    if (id == wanted)
      out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                       s.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len));
    pos += 4 + len;
    if (id == 0x000A) break;
  }
  return out;
}

// Searches only the globals, from offset 0 up to the first EOF, and returns the first match with
// its header; it returns empty when there is none.
Bytes GlobalsRecord(const Bytes& s, std::uint16_t wanted) {
  for (std::size_t pos = 0; pos + 4 <= s.size();) {
    const std::uint16_t id = Read16(s, pos), len = Read16(s, pos + 2);
    if (id == wanted)
      return Bytes(s.begin() + static_cast<std::ptrdiff_t>(pos),
                   s.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len));
    if (id == 0x000A) break;
    pos += 4 + len;
  }
  return {};
}

// Runs the independent layout checker on each worksheet substream; chart sheets are skipped
// because their is_worksheet flag is false.
void ExpectConsistent(const Bytes& s) {
  const WorkbookModel m = ReadWorkbookStream(s);
  for (const Sheet& sheet : m.sheets) {
    if (!sheet.is_worksheet) continue;
    const auto problems = CheckSheetLayout(s, sheet.bof_offset);
    EXPECT_TRUE(problems.empty()) << sheet.name << ": " << ::testing::PrintToString(problems);
  }
}

// Linear search over the read cells; null means the reader found no cell there, which the clear
// tests rely on.
const Cell* Find(const Sheet& s, int row, int col) {
  for (const Cell& c : s.cells) {
    if (c.row == row && c.col == col) return &c;
  }
  return nullptr;
}

// Returns the code of the XlsError the patch throws; if the patch succeeds it records a failure
// and returns Io so the caller still has a code to compare.
XlsErrorCode PatchError(const Bytes& s, std::size_t sheet, std::vector<CellEdit> edits) {
  try {
    PatchWorkbookStream(s, sheet, edits);
  } catch (const XlsError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no error";
  return XlsErrorCode::Io;
}

// Eight plain xfs follow the defaults, then one with number format 14; the SST holds two strings,
// each with a 16-bit length, a 0 flags byte for 8-bit characters, then the Latin-1 bytes.
std::vector<Bytes> Globals() {
  std::vector<Bytes> g = DefaultXfs();
  for (int i = 0; i < 8; ++i) g.push_back(Xf(0));  // cell formats 16..23
  g.push_back(Xf(14));                             // 24: a date
  Bytes sst;
  Add32(sst, 2);
  Add32(sst, 2);
  for (const char* t : {"alpha", "beta"}) {
    Add16(sst, static_cast<std::uint16_t>(std::string(t).size()));
    sst.push_back(0);
    AddLatin1(sst, t);
  }
  g.push_back(Rec(0x00FC, sst));
  return g;
}

// Three worksheets: an Excel-like one with row blocks, a small Excel-like one, a plain one (no
// INDEX or DBCELL, as xlwt and old Calc write them).
Bytes Workbook() {
  // Sheet "Words" has cells in rows 0 to 4, 6, 40, 41 and 100, plus row 8 passed separately, which
  // the row tests treat as a ROW record with no cells; row 4's second formula is followed by its
  // STRING record; "Chart" has no records and a sheet type of 2.
  Bytes s = BuildStream(
      Globals(),
      {
          {"Words",
           IndexedSheet(
               {
                   LabelSst(0, 0, 0),
                   LabelSst(0, 1, 1),
                   Label(0, 3, "x"),
                   Number(1, 0, 1.5, 17),
                   Rk(1, 1, RkInt(7), 24),
                   BoolErr(1, 2, 1, false),
                   MulRk(2, 0,
                         {{15, RkInt(1)}, {16, RkInt(2)}, {17, RkInt(3)}, {18, RkInt(4)}, {19, RkInt(5)}}),
                   MulBlank(3, 0, {20, 15, 21}),
                   Blank(3, 4, 15),
                   Label(3, 5, "y"),
                   Formula(4, 0, NumberResult(3)),
                   Formula(4, 1, SpecialResult(0)),
                   StringRec("s"),
                   Number(6, 1, 6),
                   Number(40, 0, 40),
                   Number(41, 2, 41),
                   Number(100, 0, 100),
               },
               {8})},
          {"Small", IndexedSheet({Number(0, 0, 1), Number(1, 0, 2)})},
          {"Plain",
           {Dimensions(0, 2, 0, 2), Row(0, 0, 2), Row(1, 0, 1), Number(0, 0, 1), Label(0, 1, "p"),
            Number(1, 0, 2)}},
          {"Chart", {}, 2},
      });
  // FillOffsets runs once the whole stream is built, on the finished byte vector.
  FillOffsets(s);
  return s;
}

// Proves the fixture passes the layout checker, so a later layout failure points at the patcher
// and not at the builder.
TEST(BiffPatch, FixturesAreConsistent) { ExpectConsistent(Workbook()); }

// An empty edit list and edits that change nothing must return the exact input bytes: (9,9) has no
// cell, while (3,0) and (3,2) are blanks with xf 20 and 21, not the default 15, so they stay.
TEST(BiffPatch, EditsThatChangeNothingKeepEveryByte) {
  const Bytes s = Workbook();
  EXPECT_EQ(PatchWorkbookStream(s, 0, {}), s);
  // A missing cell cleared, a blank that keeps its format cleared.
  EXPECT_EQ(PatchWorkbookStream(s, 0, std::vector<CellEdit>{Clr(9, 9), Clr(3, 0), Clr(3, 2)}), s);
}

// Each case patches one cell of sheet 0 and compares that row's records: the cell keeps its xf
// even when the record type changes, and a cleared cell with xf 17 becomes a BLANK, while one with
// the default xf 15 loses its record.
TEST(BiffPatch, ReplacedCellsKeepTheirFormat) {
  const Bytes s = Workbook();
  struct Case {
    const char* name;
    CellEdit edit;
    std::vector<CellRec> expected;  // the row's cell records afterwards
  };
  const std::vector<Case> cases{
      {"number over number",
       Num(1, 0, 3.25),
       {{0x0203, 1, 0, 0, 17}, {0x027E, 1, 1, 1, 24}, {0x0205, 1, 2, 2, 15}}},
      {"text over RK",
       Txt(1, 1, "abc"),
       {{0x0203, 1, 0, 0, 17}, {0x0204, 1, 1, 1, 24}, {0x0205, 1, 2, 2, 15}}},
      {"number over boolean",
       Num(1, 2, 1),
       {{0x0203, 1, 0, 0, 17}, {0x027E, 1, 1, 1, 24}, {0x0203, 1, 2, 2, 15}}},
      {"clear keeps a format",
       Clr(1, 0),
       {{0x0201, 1, 0, 0, 17}, {0x027E, 1, 1, 1, 24}, {0x0205, 1, 2, 2, 15}}},
      {"clear of a plain cell", Clr(1, 2), {{0x0203, 1, 0, 0, 17}, {0x027E, 1, 1, 1, 24}}},
      {"text over shared string",
       Txt(0, 1, "gamma"),
       {{0x00FD, 0, 0, 0, 15}, {0x0204, 0, 1, 1, 15}, {0x0204, 0, 3, 3, 15}}},
  };
  // Each case starts from the unpatched stream, so the cases do not affect one another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = PatchWorkbookStream(s, 0, std::vector<CellEdit>{c.edit});
    std::vector<CellRec> row;
    for (const CellRec& r : CellRecords(out, 0)) {
      if (r.row == c.edit.row) row.push_back(r);
    }
    EXPECT_EQ(row, c.expected);
    ExpectConsistent(out);
  }
}

// In LABEL data the flags byte follows row, col, xf and the 16-bit length, at offset 8: 0 when
// every character fits in 8 bits (the é in café does), 1 when the text needs 16 bits; empty text
// still gets a LABEL.
TEST(BiffPatch, TextIsWrittenInlineEightBitWhenItCan) {
  const Bytes s = Workbook();
  for (const auto& [text, flags] : std::vector<std::pair<std::string, std::uint8_t>>{
           {"1", 0x00}, {"café", 0x00}, {"日本語", 0x01}, {"", 0x00}}) {
    const Bytes out = PatchWorkbookStream(s, 0, std::vector<CellEdit>{Txt(1, 0, text)});
    const Sheet sheet = ReadWorkbookStream(out).sheets[0];
    ASSERT_NE(Find(sheet, 1, 0), nullptr);
    EXPECT_EQ(Find(sheet, 1, 0)->text(), text);
    int found = 0;
    for (const Bytes& label : RecordsOf(out, 0, 0x0204)) {
      // Picks the LABEL at row 1, column 0, which must appear exactly once, so the old record was
      // replaced and not left beside the new one.
      if (Read16(label, 0) == 1 && Read16(label, 2) == 0) {
        ++found;
        ASSERT_GE(label.size(), 9u) << text;
        EXPECT_EQ(label.at(8), flags) << text;
      }
    }
    EXPECT_EQ(found, 1) << "one LABEL record for the cell, " << text;
  }
  // The shared string table is never touched.
  const Bytes out = PatchWorkbookStream(s, 0, std::vector<CellEdit>{Txt(0, 0, "new"), Txt(30, 0, "new")});
  // Neither an edit over a LABELSST cell nor a new cell changes the SST; the next line guards
  // against two empty results comparing equal.
  EXPECT_EQ(GlobalsRecord(out, 0x00FC), GlobalsRecord(s, 0x00FC));
  EXPECT_FALSE(GlobalsRecord(s, 0x00FC).empty());
}

// Row 2's MULRK covers columns 0 to 4 with xfs 15 to 19; an edit splits it around the edited cell,
// a leftover run of one cell becomes an RK, and a cleared cell with a non-default xf becomes a
// BLANK.
TEST(BiffPatch, MulRecordsSplitAroundEditedCells) {
  const Bytes s = Workbook();
  struct Case {
    const char* name;
    std::vector<CellEdit> edits;
    std::vector<CellRec> expected;
  };
  const std::vector<Case> cases{
      {"middle", {Num(2, 2, 9)}, {{0x00BD, 2, 0, 1, 15}, {0x0203, 2, 2, 2, 17}, {0x00BD, 2, 3, 4, 18}}},
      {"first", {Txt(2, 0, "a")}, {{0x0204, 2, 0, 0, 15}, {0x00BD, 2, 1, 4, 16}}},
      {"second and last",
       {Num(2, 1, 9), Clr(2, 4)},
       {{0x027E, 2, 0, 0, 15}, {0x0203, 2, 1, 1, 16}, {0x00BD, 2, 2, 3, 17}, {0x0201, 2, 4, 4, 19}}},
      {"plain cell cleared", {Clr(2, 0)}, {{0x00BD, 2, 1, 4, 16}}},
      {"blank gets text",
       {Txt(3, 1, "t")},
       {{0x0201, 3, 0, 0, 20},
        {0x0204, 3, 1, 1, 15},
        {0x0201, 3, 2, 2, 21},
        {0x0201, 3, 4, 4, 15},
        {0x0204, 3, 5, 5, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = PatchWorkbookStream(s, 0, c.edits);
    std::vector<CellRec> row;
    for (const CellRec& r : CellRecords(out, 0)) {
      // Each case's edits share one row, so filtering on the first edit's row gets them all.
      if (r.row == c.edits[0].row) row.push_back(r);
    }
    EXPECT_EQ(row, c.expected);
    ExpectConsistent(out);
    // Values of the cells left alone survive the split.
    const Sheet before = ReadWorkbookStream(s).sheets[0];
    const Sheet after = ReadWorkbookStream(out).sheets[0];
    for (const Cell& cell : before.cells) {
      if (cell.row != c.edits[0].row) continue;
      bool edited = false;
      for (const CellEdit& e : c.edits) edited = edited || e.col == cell.col;
      if (edited) continue;
      const Cell* kept = Find(after, cell.row, cell.col);
      ASSERT_NE(kept, nullptr) << cell.col;
      EXPECT_EQ(kept->number, cell.number);
      EXPECT_EQ(kept->xf, cell.xf);
    }
  }
}

// The edits come unsorted but must be written in column order around the existing NUMBER at column
// 1, all with the default xf 15.
TEST(BiffPatch, NewCellsGoInRowAndColumnOrderAndWidenTheRanges) {
  const Bytes s = Workbook();
  const Bytes out =
      PatchWorkbookStream(s, 0, std::vector<CellEdit>{Num(6, 9, 1), Txt(6, 0, "first"), Num(6, 4, 2)});
  std::vector<CellRec> row;
  for (const CellRec& r : CellRecords(out, 0)) {
    if (r.row == 6) row.push_back(r);
  }
  EXPECT_EQ(row,
            (std::vector<CellRec>{
                {0x0204, 6, 0, 0, 15}, {0x0203, 6, 1, 1, 15}, {0x0203, 6, 4, 4, 15}, {0x0203, 6, 9, 9, 15}}));
  // DIMENSIONS data is rwMic and rwMac (32 bits each) then colMic and colMac, so offset 10 is the
  // one-past-last column.
  const Bytes dims = RecordsOf(out, 0, 0x0200).at(0);
  EXPECT_EQ(Read16(dims, 10), 10);  // colMac: past the new column 9
  for (const Bytes& r : RecordsOf(out, 0, 0x0208)) {
    // In ROW data, offsets 2 and 4 hold the first column and one past the last, so column 9 gives
    // 10.
    if (Read16(r, 0) == 6) {
      EXPECT_EQ(Read16(r, 2), 0);
      EXPECT_EQ(Read16(r, 4), 10);
    }
  }
  ExpectConsistent(out);
}

// Row numbers of the ROW records in stream order, which must stay sorted after a patch.
std::vector<std::uint16_t> RowNumbers(const Bytes& s, std::size_t sheet) {
  std::vector<std::uint16_t> rows;
  for (const Bytes& r : RecordsOf(s, sheet, 0x0208)) rows.push_back(Read16(r, 0));
  return rows;
}

// Blocks follow 32-row groups: row 20 joins the 0-31 block, row 35 the 32-63 block, row 70 needs a
// new block between, and rows 300 and 301 share one new block at the end; row 8 already has a ROW
// record, so no second one is added.
TEST(BiffPatch, RowsWithoutRowRecordsGetOne) {
  const Bytes s = Workbook();
  // Rows 0-8 form the first block, 40-41 the second, 100 the third.
  struct Case {
    const char* name;
    std::vector<CellEdit> edits;
    std::vector<std::uint16_t> rows;
    std::size_t blocks;
  };
  const std::vector<Case> cases{
      {"a gap in a block", {Num(5, 0, 1)}, {0, 1, 2, 3, 4, 5, 6, 8, 40, 41, 100}, 3},
      {"past a block, same 32 rows",
       {Num(20, 3, 1), Txt(20, 1, "x")},
       {0, 1, 2, 3, 4, 6, 8, 20, 40, 41, 100},
       3},
      {"before a block, same 32 rows", {Num(35, 0, 1)}, {0, 1, 2, 3, 4, 6, 8, 35, 40, 41, 100}, 3},
      {"a new block between", {Num(70, 0, 1)}, {0, 1, 2, 3, 4, 6, 8, 40, 41, 70, 100}, 4},
      {"a new block at the end",
       {Num(300, 0, 1), Num(301, 0, 1)},
       {0, 1, 2, 3, 4, 6, 8, 40, 41, 100, 300, 301},
       4},
      {"a row with only a ROW record", {Num(8, 2, 1)}, {0, 1, 2, 3, 4, 6, 8, 40, 41, 100}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = PatchWorkbookStream(s, 0, c.edits);
    EXPECT_EQ(RowNumbers(out, 0), c.rows);
    EXPECT_EQ(RecordsOf(out, 0, 0x00D7).size(), c.blocks);
    const Bytes index = RecordsOf(out, 0, 0x020B).at(0);
    // INDEX data is 16 fixed bytes plus one 4-byte offset per block, so three blocks give 28
    // bytes.
    EXPECT_EQ((index.size() - 16) / 4, c.blocks);
    const WorkbookModel read_back = ReadWorkbookStream(out);
    for (const CellEdit& e : c.edits) {
      const Cell* cell = Find(read_back.sheets[0], e.row, e.col);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->xf, 15);
    }
    ExpectConsistent(out);
  }
}

// Row 3 falls in the 0-31 group, which has no block yet, so a block is added in front; INDEX rwMic
// at offset 4 becomes 3 and rwMac at offset 8 becomes 42, one past row 41.
TEST(BiffPatch, NewBlockBeforeTheFirst) {
  Bytes s = BuildStream(DefaultXfs(), {{"S", IndexedSheet({Number(40, 0, 1), Number(41, 0, 1)})}});
  FillOffsets(s);
  const Bytes out = PatchWorkbookStream(s, 0, std::vector<CellEdit>{Num(3, 1, 1)});
  EXPECT_EQ(RowNumbers(out, 0), (std::vector<std::uint16_t>{3, 40, 41}));
  EXPECT_EQ(RecordsOf(out, 0, 0x00D7).size(), 2u);
  const Bytes index = RecordsOf(out, 0, 0x020B).at(0);
  EXPECT_EQ(Read32(index, 4), 3u);   // rwMic
  EXPECT_EQ(Read32(index, 8), 42u);  // rwMac
  ExpectConsistent(out);
}

// "Empty" has an INDEX but no cells and gets one block with a DBCELL; "Bare" has no INDEX, so its
// new rows get ROW records but no DBCELL; "Plain" has a cell in row 1 without a ROW record, and
// editing that row adds one.
TEST(BiffPatch, SheetsWithoutIndexOrCells) {
  Bytes s = BuildStream(
      DefaultXfs(),
      {
          {"Empty", IndexedSheet({})},
          {"Bare", {Dimensions(0, 0, 0, 0), Rec(0x023E, Bytes(18, 0))}},
          {"Plain",
           {Dimensions(0, 2, 0, 2), Row(0, 0, 2), Number(0, 0, 1), Number(0, 1, 2), Number(1, 0, 3)}},
      });
  FillOffsets(s);
  ExpectConsistent(s);
  const std::vector<CellEdit> edits{Num(0, 0, 1), Txt(3, 2, "z")};
  const Bytes empty = PatchWorkbookStream(s, 0, edits);
  EXPECT_EQ(RowNumbers(empty, 0), (std::vector<std::uint16_t>{0, 3}));
  EXPECT_EQ(RecordsOf(empty, 0, 0x00D7).size(), 1u);
  ExpectConsistent(empty);
  const Bytes bare = PatchWorkbookStream(s, 1, edits);
  EXPECT_EQ(RowNumbers(bare, 1), (std::vector<std::uint16_t>{0, 3}));
  EXPECT_TRUE(RecordsOf(bare, 1, 0x00D7).empty());
  ExpectConsistent(bare);
  // Row 1 has cells but no ROW record in this file.
  const Bytes plain = PatchWorkbookStream(s, 2, std::vector<CellEdit>{Num(1, 1, 5), Num(5, 0, 5)});
  EXPECT_EQ(RowNumbers(plain, 2), (std::vector<std::uint16_t>{0, 1, 5}));
  // The new cell at (1,1) is placed after the existing (1,0) and before row 5, keeping row and
  // column order.
  EXPECT_EQ(CellRecords(plain, 2), (std::vector<CellRec>{{0x0203, 0, 0, 0, 15},
                                                         {0x0203, 0, 1, 1, 15},
                                                         {0x0203, 1, 0, 0, 15},
                                                         {0x0203, 1, 1, 1, 15},
                                                         {0x0203, 5, 0, 0, 15}}));
  ExpectConsistent(plain);
}

// One edit list grows sheet 0 (longer text and a new block at row 200), the other shrinks it by
// dropping default-format cells; every BOF must still sit at the offset the reader gives, and the
// other sheets' cells must read back unchanged.
TEST(BiffPatch, LaterSheetsMoveWithEveryOffset) {
  const Bytes s = Workbook();
  const WorkbookModel before = ReadWorkbookStream(s);
  for (const std::vector<CellEdit>& edits : std::vector<std::vector<CellEdit>>{
           {Txt(0, 9, "a longer text that grows the sheet"), Num(200, 0, 1)},  // grows, new block
           {Clr(0, 0), Clr(0, 1), Clr(0, 3), Clr(1, 2), Clr(40, 0)},           // shrinks
       }) {
    for (std::size_t sheet : {0u, 1u, 2u}) {
      SCOPED_TRACE(sheet);
      std::vector<CellEdit> list = edits;
      // Sheets 1 and 2 lack the rows the sheet 0 lists name, so they get a list of their own.
      if (sheet > 0) list = {Num(0, 5, 1), Clr(0, 0)};
      const Bytes out = PatchWorkbookStream(s, sheet, list);
      const WorkbookModel after = ReadWorkbookStream(out);
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t pos = after.sheets[k].bof_offset;
        EXPECT_EQ(Read16(out, pos), 0x0809);
        if (k == sheet) continue;
        ASSERT_EQ(after.sheets[k].cells.size(), before.sheets[k].cells.size());
        for (std::size_t i = 0; i < before.sheets[k].cells.size(); ++i) {
          EXPECT_EQ(after.sheets[k].cells[i].number, before.sheets[k].cells[i].number);
          EXPECT_EQ(after.sheets[k].cells[i].text(), before.sheets[k].cells[i].text());
        }
      }
      EXPECT_EQ(Read16(out, after.sheets[3].bof_offset), 0x0809);  // the chart's substream too
      ExpectConsistent(out);
    }
  }
}

// COLINFO gives columns 3 and 4 xf 21, and row 1's ROW record is built with an extra value under
// which its new cells are expected to take xf 22 instead of the column's.
TEST(BiffPatch, NewCellsTakeTheRowOrColumnFormat) {
  Bytes s = BuildStream(
      Globals(), {{"S",
                   {Rec(0x020B, Bytes(16, 0)), DefColWidth(), ColInfo(3, 4, 21), Dimensions(0, 2, 0, 1),
                    Row(0, 0, 1), Row(1, 0, 1, 0x00160180), Number(0, 0, 1), Number(1, 0, 1, 22)}}});
  const Bytes out =
      PatchWorkbookStream(s, 0, std::vector<CellEdit>{Num(0, 3, 1), Num(0, 7, 1), Num(1, 3, 1)});
  const Sheet sheet = ReadWorkbookStream(out).sheets[0];
  EXPECT_EQ(Find(sheet, 0, 3)->xf, 21);  // the column's
  EXPECT_EQ(Find(sheet, 0, 7)->xf, 15);  // the default
  EXPECT_EQ(Find(sheet, 1, 3)->xf, 22);  // the row's, which wins
  // Clearing follows the same rule: a cell in the row's format disappears.
  const Bytes cleared = PatchWorkbookStream(s, 0, std::vector<CellEdit>{Clr(1, 0)});
  // The NUMBER at (1,0) already has xf 22, the row's format, so clearing removes it and leaves
  // only (0,0).
  EXPECT_TRUE(CellRecords(cleared, 0).size() == 1);
}

TEST(BiffPatch, Refusals) {
  const Bytes s = Workbook();
  std::vector<Bytes> filepass = Globals();
  // FILEPASS goes first in the globals, before the xfs and the SST.
  filepass.insert(filepass.begin(), Rec(0x002F, Bytes(54, 0)));
  const Bytes encrypted = BuildStream(filepass, {{"S", {Number(0, 0, 1)}}});
  Bytes biff5 = s;
  // Stream bytes 4 and 5 are the first BOF's version field, little-endian, so this makes the
  // stream claim BIFF5.
  biff5[4] = 0x00;
  biff5[5] = 0x05;
  struct Case {
    const char* name;
    const Bytes& stream;
    std::size_t sheet;
    std::vector<CellEdit> edits;
    XlsErrorCode code;
  };
  // 256 characters is one too many; column 256 is past the last column, 255; sheet 4 does not
  // exist, while sheet 3 exists but is a chart.
  const std::vector<Case> cases{
      {"number over a formula", s, 0, {Num(4, 0, 1)}, XlsErrorCode::Unsupported},
      {"clear of a formula with a string", s, 0, {Clr(4, 1)}, XlsErrorCode::Unsupported},
      {"text of 256 characters", s, 0, {Txt(1, 0, std::string(256, 'a'))}, XlsErrorCode::Unsupported},
      {"invalid UTF-8", s, 0, {Txt(1, 0, "\xC3\x28")}, XlsErrorCode::Unsupported},
      {"UTF-8 surrogate", s, 0, {Txt(1, 0, "\xED\xA0\x80")}, XlsErrorCode::Unsupported},
      {"not a number", s, 0, {Num(1, 0, std::nan(""))}, XlsErrorCode::Unsupported},
      {"column 256", s, 0, {Num(1, 256, 1)}, XlsErrorCode::Unsupported},
      {"no such sheet", s, 4, {Num(0, 0, 1)}, XlsErrorCode::NoSheet},
      {"chart sheet", s, 3, {Num(0, 0, 1)}, XlsErrorCode::Unsupported},
      {"encrypted", encrypted, 0, {Num(0, 0, 1)}, XlsErrorCode::Encrypted},
      {"BIFF5", biff5, 0, {Num(0, 0, 1)}, XlsErrorCode::OldFormat},
  };
  for (const Case& c : cases) EXPECT_EQ(PatchError(c.stream, c.sheet, c.edits), c.code) << c.name;
  // 255 characters still fit, in 16 bits too.
  std::string wide;
  // 255 characters that each need 16 bits still fit.
  for (int i = 0; i < 255; ++i) wide += "語";
  const Bytes out = PatchWorkbookStream(s, 0, std::vector<CellEdit>{Txt(1, 0, wide)});
  EXPECT_EQ(Find(ReadWorkbookStream(out).sheets[0], 1, 0)->text(), wide);
}

TEST(BiffPatch, EveryTruncationIsRefused) {
  const Bytes s = Workbook();
  const std::vector<CellEdit> edits{Num(1, 0, 2)};
  // Takes every third prefix length, starting with the empty stream; each prefix must fail with
  // BadRecord or Truncated, never with another error and never succeed.
  for (std::size_t n = 0; n < s.size(); n += 3) {
    const XlsErrorCode code =
        PatchError(Bytes(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n)), 0, edits);
    EXPECT_TRUE(code == XlsErrorCode::BadRecord || code == XlsErrorCode::Truncated) << n;
  }
}

// Random damage: the patcher either refuses with XlsError or returns a stream whose edits read back
// and whose layout is whole where the damaged stream's was (checked here, by the reader and the
// independent layout checker, not by the patcher's own check). A result the
// patcher's own check refuses is a wrong result, not a refusal.
TEST(BiffPatch, DamagedStreamsFailCleanly) {
  const Bytes good = Workbook();
  const std::vector<CellEdit> edits{Num(1, 0, 2), Txt(2, 2, "t"), Num(7, 7, 7), Clr(3, 5), Num(90, 1, 1)};
  // A fixed seed makes each trial repeatable, so a failing trial number from SCOPED_TRACE can be
  // rerun.
  std::mt19937 rng(4242);
  int refused = 0, patched = 0, checked = 0, layout_checked = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    Bytes s = good;
    // Overwrites one to three random bytes; a byte may be hit twice or get its old value, so some
    // trials leave the stream unchanged.
    const int flips = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < flips; ++k) s[rng() % s.size()] = static_cast<std::uint8_t>(rng());
    Bytes out;
    try {
      out = PatchWorkbookStream(s, 0, edits);
    } catch (const XlsError& e) {
      // A refusal carrying the patcher's own final-check message counts as a wrong result, not a
      // refusal.
      ASSERT_EQ(std::string(e.what()).find("patch check failed"), std::string::npos) << e.what();
      ++refused;
      continue;
    }
    ++patched;
    std::optional<WorkbookModel> before;
    try {
      before = ReadWorkbookStream(s);
    } catch (const XlsError&) {
      // Only when the damaged input still reads are the edits and the layout checked in the
      // result.
      continue;  // damage the reader refuses may stay in the result
    }
    // A stream that reads gives a result that reads, with every edit in it.
    WorkbookModel after;
    ASSERT_NO_THROW(after = ReadWorkbookStream(out));
    ASSERT_FALSE(after.sheets.empty());
    const Sheet& sheet = after.sheets[0];
    for (const CellEdit& e : edits) {
      const Cell* c = Find(sheet, e.row, e.col);
      if (e.kind == Kind::Clear) {
        EXPECT_EQ(c, nullptr) << e.row << "," << e.col;
      } else if (e.kind == Kind::Text) {
        ASSERT_NE(c, nullptr) << e.row << "," << e.col;
        EXPECT_TRUE(c->kind == CellKind::Text && c->text() == e.text) << e.row << "," << e.col;
      } else {
        ASSERT_NE(c, nullptr) << e.row << "," << e.col;
        EXPECT_TRUE(c->kind == CellKind::Number && c->number == e.number) << e.row << "," << e.col;
      }
    }
    ++checked;
    // Damage that left the layout whole leaves it whole after the patch. (Where the layout was
    // broken already, the rewritten block shows the same fault in other words.)
    if (!CheckSheetLayout(s, before->sheets[0].bof_offset).empty()) continue;
    const auto problems = CheckSheetLayout(out, sheet.bof_offset);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    ++layout_checked;
  }
  // Make sure every branch ran: some refusals, some patches, and over a hundred results whose
  // edits and layout were checked.
  EXPECT_GT(refused, 0);
  EXPECT_GT(patched, 0);
  EXPECT_GT(checked, 100) << "patched " << patched;
  EXPECT_GT(layout_checked, 100) << "read back " << checked;
}

}  // namespace
}  // namespace velumin::xls
