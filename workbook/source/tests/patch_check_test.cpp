// The check before saving refuses any patched stream that is not exactly the old workbook plus the
// edits. Patched streams are played here by writing the expected (or a wrong) workbook afresh.
#include "workbook/source/patch_check.h"

#include <gtest/gtest.h>

#include "workbook/biff/biff_reader.h"
#include "workbook/source/tests/file_fixture.h"

namespace velumin::testing {
namespace {

using Kind = xls::CellEdit::Kind;

// Number and text default to 0 and "", so edits that do not use them can leave them out.
xls::CellEdit Edit(std::uint16_t row, std::uint16_t col, Kind kind, double number = 0, const char* text = "") {
  xls::CellEdit e;
  e.row = row;
  e.col = col;
  e.kind = kind;
  e.number = number;
  e.text = text;
  return e;
}

// sheet1 is written second, after the sheet named 其他, which is why VerifyPatch is given sheet
// index 1. The default other sheet holds a header k over the number 7.
std::vector<std::uint8_t> Stream(const TestRows& sheet1, const TestRows& other = {{Text("k")}, {7.0}}) {
  return xls::WriteWorkbookStream({ToWriterSheet(other, "其他"), ToWriterSheet(sheet1)});
}

TEST(PatchCheck, AcceptsExactlyTheOldWorkbookPlusTheEdits) {
  const TestRows base = {{Text("a"), Text("b")}, {1.0, Text("x")}, {2.0, Text("y")}};
  const xls::WorkbookModel before = xls::ReadWorkbookStream(Stream(base));
  // Copies base and grows it where a change lands outside. On the three-row base, {3, 1} adds a
  // fourth row of two cells: an empty placeholder at column 0 and the value at column 1.
  auto with = [&](std::vector<std::pair<std::pair<int, int>, TestCell>> changes) {
    TestRows rows = base;
    for (auto& [at, value] : changes) {
      if (rows.size() <= static_cast<size_t>(at.first)) rows.resize(static_cast<size_t>(at.first) + 1);
      auto& row = rows[static_cast<size_t>(at.first)];
      if (row.size() <= static_cast<size_t>(at.second)) row.resize(static_cast<size_t>(at.second) + 1);
      row[static_cast<size_t>(at.second)] = value;
    }
    return rows;
  };
  // Each patched stream is a whole workbook written afresh. `accepted` says whether VerifyPatch
  // must take it against `before` and the edits.
  struct Case {
    const char* what;
    std::vector<xls::CellEdit> edits;
    std::vector<std::uint8_t> patched;
    bool accepted;
  } cases[] = {
      {"a text set", {Edit(1, 1, Kind::Text, 0, "z")}, Stream(with({{{1, 1}, Text("z")}})), true},
      {"a number set and a cell cleared",
       {Edit(1, 0, Kind::Number, 5), Edit(2, 1, Kind::Clear)},
       Stream(with({{{1, 0}, 5.0}, {{2, 1}, std::monostate{}}})),
       true},
      {"a new cell below the table", {Edit(3, 1, Kind::Text, 0, "new")}, Stream(with({{{3, 1}, Text("new")}})), true},
      {"no edits, nothing changed", {}, Stream(base), true},
      {"another cell changed too", {Edit(1, 1, Kind::Text, 0, "z")}, Stream(with({{{1, 1}, Text("z")}, {{2, 0}, 3.0}})),
       false},
      {"the edit missing", {Edit(1, 1, Kind::Text, 0, "z")}, Stream(base), false},
      {"a cleared cell still there", {Edit(2, 1, Kind::Clear)}, Stream(base), false},
      {"a number written as text", {Edit(2, 0, Kind::Number, 5)}, Stream(with({{{2, 0}, Text("5")}})), false},
      {"another cell lost", {Edit(1, 1, Kind::Text, 0, "z")},
       Stream(with({{{1, 1}, Text("z")}, {{2, 1}, std::monostate{}}})), false},
      {"the other sheet changed", {}, Stream(base, {{Text("k")}, {8.0}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.accepted) {
      EXPECT_NO_THROW(VerifyPatch(before, c.patched, 1, c.edits));
    } else {
      // A refusal must come as an XlsError with code Unsupported. Any other exception escapes the
      // loop and fails the test.
      try {
        VerifyPatch(before, c.patched, 1, c.edits);
        // Reached only when VerifyPatch returned without throwing on a case it had to refuse.
        ADD_FAILURE() << "accepted";
      } catch (const xls::XlsError& e) {
        EXPECT_EQ(e.code(), xls::XlsErrorCode::Unsupported);
      }
    }
  }
}

}  // namespace
}  // namespace velumin::testing
