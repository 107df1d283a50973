// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sheet_layout.h"

#include <gtest/gtest.h>

#include <list>

#include "core/encoding.h"
#include "workbook/source/tests/sheet_fixture.h"

namespace velumin {
namespace {

using testing::Boolean;
using testing::DateNumber;
using testing::ErrorValue;
using testing::Formula;
using testing::MakeSheet;
using testing::TestCell;
using testing::TestRows;

// One column: a header and the given data cells.
SheetLayout LayoutColumn(const std::vector<TestCell>& cells) {
  // The header "H" takes sheet row 0, so each given cell becomes one data row beneath it, and an
  // empty list leaves a header-only sheet.
  TestRows rows = {{Text("H")}};
  for (const TestCell& c : cells) rows.push_back({c});
  return LayoutSheet(MakeSheet(rows));
}

TEST(SheetLayout, ColumnTypeFromTheMajorityOfTheFirstEightDataRows) {
  const TestCell n = 1.0, t = Text("x"), blank = std::monostate{};
  // Worked case for "rows after the eighth do not vote": the first eight data rows hold three
  // texts and five blanks, so the four numbers after them never count and the column stays text.
  struct Case {
    const char* what;
    std::vector<TestCell> cells;
    bool numeric;
  } cases[] = {
      {"numbers", {n, n, n}, true},
      {"texts", {t, t}, false},
      {"a tie goes to numbers", {n, t, n, t}, true},
      {"texts win a majority", {n, t, t}, false},
      {"blank cells do not vote", {blank, blank, t, blank, n, n}, true},
      {"no sampled value: text", {blank, blank}, false},
      {"no data rows at all: text", {}, false},
      {"rows after the eighth do not vote", {t, t, t, blank, blank, blank, blank, blank, n, n, n, n}, false},
      {"booleans and dates are numbers", {Boolean{true}, DateNumber{45000}, t}, true},
      {"an empty text is a blank", {Text(""), Text(""), n}, true},
      {"numbers typed as text are text", {Text("12"), Text("13"), n}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ASSERT_EQ inside the loop ends the whole test, not just this case, so the index below is
    // never read on an empty column list.
    SheetLayout layout = LayoutColumn(c.cells);
    ASSERT_EQ(layout.columns.size(), 1u);
    EXPECT_EQ(layout.columns[0].numeric, c.numeric);
  }
}

TEST(SheetLayout, CellValuesFollowTheColumnType) {
  // A cell's text lives in its sheet's text store: the sheets stay for the whole test.
  std::list<xls::Sheet> sheets;
  // std::list keeps each sheet at a fixed address while more are added, so the Cell reference
  // returned into its cells stays usable for later checks.
  auto cell = [&](const TestCell& v) -> const xls::Cell& {
    return sheets.emplace_back(MakeSheet({{v}})).cells.at(0);
  };
  // Any non-number value maps to -999, so a wrong kind fails the equality check instead of passing
  // by accident.
  auto number = [](const TableValue& v) { return v.kind == TableValue::Kind::Number ? v.number : -999.0; };
  auto is_null = [](const TableValue& v) { return v.kind == TableValue::Kind::Null; };

  // Numeric column: text that reads wholly as a number counts as that number; other text is empty.
  EXPECT_EQ(number(ColumnValue(cell(Text("12")), true)), 12);
  // Spaces around the number are accepted in a numeric column, whereas a text column keeps " 1"
  // exactly as written.
  EXPECT_EQ(number(ColumnValue(cell(Text(" 3.5 ")), true)), 3.5);
  EXPECT_EQ(number(ColumnValue(cell(Text("-2e1")), true)), -20);
  EXPECT_TRUE(is_null(ColumnValue(cell(Text("12abc")), true)));
  EXPECT_TRUE(is_null(ColumnValue(cell(Text("第3课")), true)));
  EXPECT_EQ(number(ColumnValue(cell(Boolean{true}), true)), 1);
  EXPECT_TRUE(is_null(ColumnValue(cell(ErrorValue{}), true)));

  // Text column: numbers as NumberToText writes them; the empty text is empty.
  EXPECT_EQ(ColumnValue(cell(57.0), false).text(), "57");
  EXPECT_EQ(ColumnValue(cell(2.5), false).text(), "2.5");
  EXPECT_EQ(ColumnValue(cell(Text(" 1")), false).text(), " 1");
  EXPECT_TRUE(is_null(ColumnValue(cell(Text("")), false)));
  EXPECT_TRUE(is_null(ColumnValue(cell(ErrorValue{}), false)));
}

TEST(SheetLayout, ReadWholeNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"1", 1},    {" 1 ", 1},    {"1.0", 1},    {"+7", 7},      {"-0.5", -0.5},
               {".5", 0.5}, {"5.", 5},     {"1e3", 1000}, {"1E-2", 0.01}, {"", {}},
               {" ", {}},   {"1 2", {}},   {"0x10", {}},  {"inf", {}},    {"nan", {}},
               {"1e", {}},  {"1,000", {}}, {"-", {}},     {"1e999", {}},  {"１", {}}};
  // Only a plain decimal with optional sign, point and exponent reads as a number; hex, inf, nan,
  // a thousands separator, a full-width digit, an exponent too large for a double, or anything
  // left over all give no value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadWholeNumber(c.text), c.value);
  }
}

TEST(SheetLayout, BlankOrRepeatedHeadersGetPositionNames) {
  // Headers compare without case, so "NAME" repeats "Name" and becomes F4; the number 2024 turns
  // into the name "2024"; the second 序号 becomes F6.
  SheetLayout layout = LayoutSheet(MakeSheet({
      {Text("序号"), std::monostate{}, Text("Name"), Text("NAME"), 2024.0, Text("序号"), Text("F1"),
       Text("")},
      {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
  }));
  std::vector<std::string> names;
  for (const SheetColumn& c : layout.columns) names.push_back(c.name);
  // Column 7 is literally "F1" while column 1 kept its name, so it stays; column 8 is blank.
  EXPECT_EQ(names,
            (std::vector<std::string>{TextToUtf8("序号"), "F2", "Name", "F4", "2024", "F6", "F1", "F8"}));
}

TEST(SheetLayout, PositionNameThatIsTakenGetsASuffix) {
  // Column 2 has a blank header and would be F2, but the first header already holds that name, so
  // the suffix _2 is added.
  SheetLayout layout = LayoutSheet(MakeSheet({{Text("F2"), std::monostate{}, Text("x")}, {1.0, 1.0, 1.0}}));
  ASSERT_EQ(layout.columns.size(), 3u);
  EXPECT_EQ(layout.columns[1].name, "F2_2");
}

TEST(SheetLayout, TableStartsAtTheTopMostLeftMostValueAndEndsAtTheLastValue) {
  // Header on sheet row 2, the left-most value in column 1 (a data cell), blank rows inside and an
  // empty text below the last value.
  xls::Sheet sheet = MakeSheet(
      {
          {std::monostate{}, Text("a"), Text("b")},
          {7.0, 1.0, Text("x")},
          {},
          {std::monostate{}, 2.0},
          {std::monostate{}, Text("")},
      },
      2, 1);
  // MakeSheet shifts everything to start at sheet row 2, column 1; the 7 on row 3 sits under an
  // empty header cell, which still makes column 1 the table's first column, named F1.
  SheetLayout layout = LayoutSheet(sheet);
  EXPECT_EQ(layout.header_row, 2);
  ASSERT_EQ(layout.columns.size(), 3u);
  EXPECT_EQ(layout.columns[0].sheet_col, 1);
  EXPECT_EQ(layout.columns[0].name, "F1");
  EXPECT_EQ(layout.first_data_row, 3);
  EXPECT_EQ(layout.last_data_row, 5);  // the blank row 4 counts, the empty text on row 6 does not
  EXPECT_EQ(layout.data_rows(), 3);

  std::vector<int> rows;
  std::vector<std::string> column_b;
  // The values span follows layout.columns, so index 2 is the column headed "b"; the blank row 4
  // is still visited with null values.
  ForEachDataRow(sheet, layout, [&](int row, std::span<const TableValue> values) {
    rows.push_back(row);
    column_b.push_back(values[2].kind == TableValue::Kind::Null ? "-" : std::string(values[2].text()));
  });
  EXPECT_EQ(rows, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(column_b, (std::vector<std::string>{"x", "-", "-"}));
}

TEST(SheetLayout, EmptySheetAndHeaderOnly) {
  // An empty text counts as no value here too, so a sheet whose only cell is one has no table at
  // all.
  EXPECT_TRUE(LayoutSheet(MakeSheet({})).columns.empty());
  EXPECT_TRUE(LayoutSheet(MakeSheet({{Text("")}})).columns.empty());
  SheetLayout header_only = LayoutSheet(MakeSheet({{Text("a"), Text("b")}}));
  EXPECT_EQ(header_only.columns.size(), 2u);
  EXPECT_EQ(header_only.data_rows(), 0);
}

TEST(SheetLayout, FormulaCellsAreKnown) {
  SheetLayout layout = LayoutSheet(MakeSheet({{Text("a"), Text("b")}, {1.0, Formula{2}}}));
  // IsFormula takes sheet row and column: (1, 1) is the Formula cell under "b", while (1, 0) holds
  // a plain number.
  EXPECT_TRUE(layout.IsFormula(1, 1));
  EXPECT_FALSE(layout.IsFormula(1, 0));
}

}  // namespace
}  // namespace velumin
