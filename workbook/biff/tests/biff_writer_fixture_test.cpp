// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The patcher on vocabulary sheets of the program's own shape, made by the fresh-file writer in
// each of its layouts (shared or inline strings, with or without INDEX/DBCELL): the forgotten-words
// flag set and cleared on many rows, rows appended past the last row block, a second sheet after it.
#include <gtest/gtest.h>

#include <map>

#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/biff/tests/layout_check.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::xls {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Value = std::variant<std::monostate, double, std::string>;
using Grid = std::map<std::pair<int, int>, Value>;

// Builds two vocabulary sheets with WriteWorkbookStream under each of the four WriterOptions
// combinations and patches the first one. The result is checked in two ways: CheckSheetLayout must
// find no problem on any sheet, and the cells read back must equal the writer's input with the
// edits applied. Both sides become a Grid keyed by (row, column), so order does not matter and
// empty cells simply have no entry. Apply replays the edits on the expected Grid. kRows data rows
// follow one header row.
constexpr int kRows = 1200;  // about 38 row blocks
// Column of the eighth header, 易忘词库. Data rows hold 7 cells, so this column lies past their last
// cell unless the row is flagged.
constexpr std::uint16_t kFlag = 7;

WriterSheet Vocabulary(const std::string& name) {
  WriterSheet sheet;
  sheet.name = name;
  sheet.rows.push_back({std::string("序号"), std::string("所属课文"), std::string("假名"),
                        std::string("日文"), std::string("词性"), std::string("中文"),
                        std::string("词语分类"), std::string("易忘词库")});
  // Row i sits at sheet row i. Column 3 is empty when i is a multiple of 10, and the flag "1" is
  // added in column 7 when i is a multiple of 5.
  for (int i = 1; i <= kRows; ++i) {
    std::vector<WriterCell> row{static_cast<double>(i),
                                static_cast<double>(1 + i % 48),
                                "かな" + std::to_string(i),
                                i % 10 == 0 ? WriterCell{} : WriterCell{"漢字" + std::to_string(i)},
                                std::string("名"),
                                "中文" + std::to_string(i),
                                std::string(i % 3 ? "单词" : "短语")};
    if (i % 5 == 0) row.push_back(std::string("1"));
    sheet.rows.push_back(std::move(row));
  }
  return sheet;
}

Grid GridOf(const WriterSheet& sheet) {
  Grid g;
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
      const WriterCell& v = sheet.rows[r][c];
      // Only numbers and strings get an entry; an empty WriterCell leaves none.
      if (std::holds_alternative<double>(v))
        g[{static_cast<int>(r), static_cast<int>(c)}] = std::get<double>(v);
      if (std::holds_alternative<std::string>(v))
        g[{static_cast<int>(r), static_cast<int>(c)}] = std::get<std::string>(v);
    }
  }
  return g;
}

Grid GridOf(const Sheet& sheet) {
  Grid g;
  for (const Cell& c : sheet.cells) {
    if (c.kind == CellKind::Text) {
      g[{c.row, c.col}] = std::string(c.text());
    } else {
      g[{c.row, c.col}] = c.number;
    }
  }
  return g;
}

void Apply(Grid& g, const std::vector<CellEdit>& edits) {
  for (const CellEdit& e : edits) {
    if (e.kind == CellEdit::Kind::Clear) {
      g.erase({e.row, e.col});
    } else if (e.kind == CellEdit::Kind::Text) {
      g[{e.row, e.col}] = e.text;
    } else {
      g[{e.row, e.col}] = e.number;
    }
  }
}

void ExpectConsistent(const Bytes& stream) {
  for (const Sheet& s : ReadWorkbookStream(stream).sheets) {
    const auto problems = testing::CheckSheetLayout(stream, s.bof_offset);
    // No layout problem at all is allowed here, on any sheet.
    EXPECT_TRUE(problems.empty()) << s.name << ": " << ::testing::PrintToString(problems);
  }
}

class BiffWriterFixture : public ::testing::TestWithParam<WriterOptions> {};

TEST_P(BiffWriterFixture, FlagsSetAndClearedOnManyRows) {
  const WriterSheet sheet = Vocabulary("sheet1");
  const Bytes stream = WriteWorkbookStream({sheet, Vocabulary("Sheet2")}, GetParam());
  ExpectConsistent(stream);
  std::vector<CellEdit> edits;
  // Rows 1, 8, 15 and so on. A row that is a multiple of 5 already has the flag and loses it, e.g.
  // row 15. Any other row, e.g. row 8, gains a flag cell.
  for (std::uint16_t row = 1; row <= kRows; row += 7) {
    if (row % 5 == 0) {
      edits.push_back({row, kFlag, CellEdit::Kind::Clear, {}, 0});  // flagged: the cell goes
    } else {
      edits.push_back({row, kFlag, CellEdit::Kind::Text, "1", 0});  // a new cell past the row's last
    }
  }
  edits.push_back({2, 0, CellEdit::Kind::Number, {}, 9999});
  edits.push_back({3, 3, CellEdit::Kind::Text, "改", 0});
  edits.push_back({10, 3, CellEdit::Kind::Text, "空", 0});  // 日文 was empty there
  const Bytes patched = PatchWorkbookStream(stream, 0, edits);
  ExpectConsistent(patched);
  const WorkbookModel m = ReadWorkbookStream(patched);
  Grid expected = GridOf(sheet);
  Apply(expected, edits);
  EXPECT_TRUE(GridOf(m.sheets.at(0)) == expected);
  // The second sheet was not edited and must still match a freshly built vocabulary.
  EXPECT_TRUE(GridOf(m.sheets.at(1)) == GridOf(Vocabulary("Sheet2")));
}

TEST_P(BiffWriterFixture, RowsAppendedPastTheLastBlock) {
  const WriterSheet sheet = Vocabulary("sheet1");
  const Bytes stream = WriteWorkbookStream({sheet, Vocabulary("Sheet2")}, GetParam());
  std::vector<CellEdit> edits;
  // 70 new rows, 1201 to 1270, each with a number in column 0 and text in column 2.
  for (std::uint16_t row = kRows + 1; row <= kRows + 70; ++row) {
    edits.push_back({row, 0, CellEdit::Kind::Number, {}, static_cast<double>(row)});
    edits.push_back({row, 2, CellEdit::Kind::Text, "新", 0});
  }
  const Bytes patched = PatchWorkbookStream(stream, 0, edits);
  ExpectConsistent(patched);
  Grid expected = GridOf(sheet);
  Apply(expected, edits);
  EXPECT_TRUE(GridOf(ReadWorkbookStream(patched).sheets.at(0)) == expected);
}

// Test names combine the two options, e.g. SharedIndexed or InlinePlain.
INSTANTIATE_TEST_SUITE_P(Layouts, BiffWriterFixture,
                         ::testing::Values(WriterOptions{true, true}, WriterOptions{false, true},
                                           WriterOptions{true, false}, WriterOptions{false, false}),
                         [](const ::testing::TestParamInfo<WriterOptions>& info) {
                           return std::string(info.param.shared_strings ? "Shared" : "Inline") +
                                  (info.param.index_records ? "Indexed" : "Plain");
                         });

}  // namespace
}  // namespace velumin::xls
