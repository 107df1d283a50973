// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The check before saving refuses any patched stream that is not exactly the old workbook plus the
// edits. Patched streams are played here by writing the expected (or a wrong) workbook afresh, so
// nothing was copied and the check reads both streams in full; the quick proof is also held to
// copied stretches it must not take on trust.
#include "workbook/biff/patch_check.h"

#include <gtest/gtest.h>

#include "workbook/biff/biff_format.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::xls {
namespace {

using Kind = CellEdit::Kind;
using Rows = std::vector<std::vector<WriterCell>>;

CellEdit Edit(std::uint16_t row, std::uint16_t col, Kind kind, double number = 0, const char* text = "") {
  CellEdit e;
  e.row = row;
  e.col = col;
  e.kind = kind;
  e.number = number;
  e.text = text;
  return e;
}

std::vector<std::uint8_t> Stream(const Rows& sheet1, const Rows& other = {{std::string("k")}, {7.0}}) {
  return WriteWorkbookStream({WriterSheet{"其他", other}, WriterSheet{"sheet1", sheet1}});
}

TEST(PatchCheck, AcceptsExactlyTheOldWorkbookPlusTheEdits) {
  const Rows base = {{std::string("a"), std::string("b")}, {1.0, std::string("x")}, {2.0, std::string("y")}};
  const std::vector<std::uint8_t> before = Stream(base);
  auto with = [&](std::vector<std::pair<std::pair<int, int>, WriterCell>> changes) {
    Rows rows = base;
    for (auto& [at, value] : changes) {
      if (rows.size() <= static_cast<size_t>(at.first)) rows.resize(static_cast<size_t>(at.first) + 1);
      auto& row = rows[static_cast<size_t>(at.first)];
      if (row.size() <= static_cast<size_t>(at.second)) row.resize(static_cast<size_t>(at.second) + 1);
      row[static_cast<size_t>(at.second)] = value;
    }
    return rows;
  };
  struct Case {
    const char* what;
    std::vector<CellEdit> edits;
    std::vector<std::uint8_t> patched;
    bool accepted;
  } cases[] = {
      {"a text set", {Edit(1, 1, Kind::Text, 0, "z")}, Stream(with({{{1, 1}, std::string("z")}})), true},
      {"a number set and a cell cleared",
       {Edit(1, 0, Kind::Number, 5), Edit(2, 1, Kind::Clear)},
       Stream(with({{{1, 0}, 5.0}, {{2, 1}, std::monostate{}}})),
       true},
      {"a new cell below the table",
       {Edit(3, 1, Kind::Text, 0, "new")},
       Stream(with({{{3, 1}, std::string("new")}})),
       true},
      {"no edits, nothing changed", {}, Stream(base), true},
      {"another cell changed too",
       {Edit(1, 1, Kind::Text, 0, "z")},
       Stream(with({{{1, 1}, std::string("z")}, {{2, 0}, 3.0}})),
       false},
      {"the edit missing", {Edit(1, 1, Kind::Text, 0, "z")}, Stream(base), false},
      {"a cleared cell still there", {Edit(2, 1, Kind::Clear)}, Stream(base), false},
      {"a number written as text",
       {Edit(2, 0, Kind::Number, 5)},
       Stream(with({{{2, 0}, std::string("5")}})),
       false},
      {"another cell lost",
       {Edit(1, 1, Kind::Text, 0, "z")},
       Stream(with({{{1, 1}, std::string("z")}, {{2, 1}, std::monostate{}}})),
       false},
      {"the other sheet changed", {}, Stream(base, {{std::string("k")}, {8.0}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.accepted) {
      EXPECT_NO_THROW(VerifyPatchedStream(before, c.patched, 1, c.edits, {}));
    } else {
      try {
        VerifyPatchedStream(before, c.patched, 1, c.edits, {});
        ADD_FAILURE() << "accepted";
      } catch (const XlsError& e) {
        EXPECT_EQ(e.code(), XlsErrorCode::Unsupported);
      }
    }
  }
}

// Where sheet1 (the last sheet) begins: its BOUNDSHEET's position.
std::size_t LastSheetStart(const std::vector<std::uint8_t>& stream) {
  std::size_t start = 0;
  for (std::size_t pos = 0;;) {
    const biff::Record r = biff::RecordAt(stream, pos);
    if (r.id == biff::id::kBoundSheet) start = biff::U32(r.data.data());
    if (r.id == biff::id::kEof) return start;  // the globals' end
    pos = r.end();
  }
}

// A patch that claims to have copied the stretch holding an edited cell, unchanged, did not make the
// edit: the proof does not take it on trust, whatever the edit. With no edit there, the same
// claim proves the result.
TEST(PatchCheck, ACopiedStretchHoldingAnEditedCellProvesNothing) {
  Rows rows;
  for (int r = 0; r < 200; ++r) rows.push_back({double(r), std::string("w") + std::to_string(r)});
  const std::vector<std::uint8_t> stream = Stream(rows);
  const std::size_t start = LastSheetStart(stream);
  ASSERT_GT(start, 0u);
  const CopiedRange whole[] = {{start, start, stream.size() - start}};
  EXPECT_TRUE(PatchProvenByCopies(stream, stream, 1, {}, whole));
  for (const CellEdit& edit : {Edit(150, 1, Kind::Clear), Edit(150, 0, Kind::Number, 7),
                               Edit(150, 1, Kind::Text, 0, "new"), Edit(3, 0, Kind::Clear)}) {
    SCOPED_TRACE(std::to_string(edit.row) + "," + std::to_string(edit.col));
    const CellEdit edits[] = {edit};
    EXPECT_FALSE(PatchProvenByCopies(stream, stream, 1, edits, whole));
  }
  // An edit that sets what the cell already holds is made, copied or not.
  const CellEdit same[] = {Edit(150, 0, Kind::Number, 150)};
  EXPECT_TRUE(PatchProvenByCopies(stream, stream, 1, same, whole));
}

}  // namespace
}  // namespace velumin::xls
