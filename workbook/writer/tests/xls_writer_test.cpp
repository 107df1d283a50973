// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every workbook written here is read back by python3-xlrd and olefile and its record structure is
// checked by check_xls.py, an implementation independent of the writer.
#include "workbook/writer/xls_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "workbook/writer/tests/writer_test_support.h"
#include "workbook/xls_error.h"

namespace velumin::xls {
namespace {

using testing_support::Check;
using testing_support::TempDir;

WriterCell N(double v) { return v; }
WriterCell T(std::string s) { return s; }
const WriterCell E{};

// Joins n copies of unit, for example Repeat("ab", 3) gives "ababab".
std::string Repeat(const std::string& unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// A header row plus `rows` data rows that cycle through five entries. An empty kanji or Chinese
// entry becomes an empty cell. The lesson column counts up every ten rows (rows 0–9 are lesson 1).
// 短语 appears when i is a multiple of 7, and the flag "1", as text, when i is a multiple of 9.
WriterSheet Vocabulary(int rows) {
  WriterSheet sheet;
  sheet.rows.push_back(
      {T("序号"), T("所属课文"), T("假名"), T("日文"), T("词性"), T("中文"), T("词语分类"), T("易忘词库")});
  const char* kana[] = {"がっこう", "たべる", "きれい", "ありがとう", "すこし"};
  const char* kanji[] = {"学校", "食べる", "", "", "少し"};
  const char* chinese[] = {"学校", "吃", "漂亮；干净", "谢谢", ""};
  for (int i = 0; i < rows; ++i) {
    sheet.rows.push_back({N(i + 1), N(i / 10 + 1), T(kana[i % 5]), kanji[i % 5][0] ? T(kanji[i % 5]) : E,
                          T("名"), chinese[i % 5][0] ? T(chinese[i % 5]) : E, T(i % 7 ? "单词" : "短语"),
                          i % 9 == 0 ? T("1") : E});
  }
  return sheet;
}

struct Shape {
  const char* name;
  std::vector<WriterSheet> sheets;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  // The header plus 70 rows make 71 rows, which is three blocks when a block holds 32 rows (32, 32
  // and 7).
  shapes.push_back({"vocabulary, 70 rows in three DBCELL blocks", {Vocabulary(70)}});
  shapes.push_back({"header only", {Vocabulary(0)}});
  shapes.push_back({"one number", {WriterSheet{"sheet1", {{N(42)}}}}});
  shapes.push_back({"one empty text", {WriterSheet{"sheet1", {{T("")}}}}});
  // One row with no cells and one row of only empty cells.
  shapes.push_back({"no cells at all", {WriterSheet{"sheet1", {{}, {E, E}}}}});

  WriterSheet numbers{"numbers", {}};
  // 536870911 and -536870912 lie inside a 30-bit signed integer, and their neighbours just outside
  // it. Fractions, extremes, 2^53, 2^40 and the smallest subnormal 5e-324 complete the list. Each
  // value is paired with its negation, so 0.0 also yields -0.0.
  for (double v : {0.0,
                   -0.0,
                   1.0,
                   -1.0,
                   536870911.0,
                   536870912.0,
                   -536870912.0,
                   -536870913.0,
                   0.5,
                   -0.25,
                   1.23,
                   0.1,
                   1.0 / 3,
                   -123456.78,
                   1e300,
                   -1e-300,
                   9007199254740992.0,
                   5e-324,
                   std::numeric_limits<double>::max(),
                   1099511627776.0,
                   12345678.9})
    numbers.rows.push_back({N(v), N(-v)});
  shapes.push_back({"numbers: integers, fractions, extremes", {numbers}});

  WriterSheet texts{"texts", {}};
  // 43 repeats of seven characters make 301 characters.
  texts.rows.push_back({T(Repeat("日本語の文章。", 43))});  // 301 wide characters
  // Text lengths of 255, 256 and 1000 characters, just below, at and well past 256.
  texts.rows.push_back({T(Repeat("a", 255)), T(Repeat("b", 256)), T(Repeat("c", 1000))});
  texts.rows.push_back({T("café, naïve"), T("汉字とかな、カタカナ"), T("😀 emoji 𠮷")});
  // The same text twice in a row, once ASCII and once wide.
  texts.rows.push_back({T("same"), T("same"), T("同じ"), T("同じ")});
  texts.rows.push_back({T("line\nbreak"), T("tab\there"), T("")});
  shapes.push_back({"texts: long, wide, mixed, repeated", {texts}});

  WriterSheet sparse{"sparse", {}};
  // 65536 rows, the most a sheet may have, but only four rows carry cells, so whole blocks between
  // them are empty. Row 0 is padded to 256 cells so its last text sits in column 255.
  sparse.rows.resize(65536);
  sparse.rows[0] = {N(1), E, T("x")};
  sparse.rows[0].resize(256);
  sparse.rows[0][255] = T("last column");
  sparse.rows[5] = {E, E, E, N(3)};
  sparse.rows[100] = {E, T("after two empty blocks")};
  sparse.rows[65535] = {T("last row")};
  shapes.push_back({"sparse: empty blocks, column 255, row 65535", {sparse}});

  WriterSheet late{"late", {}};
  // 40 empty rows, then rows 40 to 75. The first row with cells is not a multiple of 32.
  late.rows.resize(40);
  for (int r = 40; r < 76; ++r) late.rows.push_back({E, E, N(r), T("row " + std::to_string(r))});
  shapes.push_back({"rows start at 40, not on a block boundary", {late}});

  shapes.push_back({"several sheets",
                    {Vocabulary(33), WriterSheet{"词汇表 2", {{T("别的"), N(2.5)}}}, WriterSheet{"Empty", {}},
                     WriterSheet{"Sheet-4 (ascii)", {{T("same")}, {T("序号")}}}}});
  return shapes;
}

// Every shape is written and checked under all four combinations of the two options. The trace
// names the shape and the layout.
TEST(XlsWriter, EveryShapeReadsBackInEveryLayout) {
  VELUMIN_NEEDS_CHECK_XLS();
  const auto shapes = Shapes();
  for (bool sst : {true, false}) {
    for (bool index : {true, false}) {
      for (const auto& shape : shapes) {
        SCOPED_TRACE(std::string(shape.name) + (sst ? ", SST" : ", LABEL") +
                     (index ? ", INDEX" : ", no INDEX"));
        const auto result = Check(shape.sheets, WriterOptions{sst, index});
        EXPECT_EQ(result.exit_code, 0) << result.output;
      }
    }
  }
}

// 70,000 strings fill the SST far past one record: strings of both widths must split across
// CONTINUE records, and EXTSST must still point at the right strings.
TEST(XlsWriter, LargeSharedStringTableSplitsAcrossContinueRecords) {
  // 35000 rows of two texts give 70000 strings, all distinct because each carries its row number.
  // The second column is wide text, and every hundredth row adds a surrogate pair.
  VELUMIN_NEEDS_CHECK_XLS();
  WriterSheet sheet;
  for (int r = 0; r < 35000; ++r) {
    const std::string n = std::to_string(r);
    sheet.rows.push_back({T("word " + n + Repeat("x", r % 23)),
                          T("言葉" + n + Repeat("語", r % 19) + (r % 100 == 0 ? "😀" : ""))});
  }
  const auto result = Check({sheet}, WriterOptions{}, /*expect_split=*/true);
  EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(XlsWriter, LongestTextSpansSeveralRecords) {
  VELUMIN_NEEDS_CHECK_XLS();
  WriterSheet sheet{"sheet1",
                    {{T(Repeat("长", 32767))}, {T(Repeat("z", 32767))}, {T(Repeat("😀", 16383) + "a")}}};
  const auto result = Check({sheet}, WriterOptions{});
  EXPECT_EQ(result.exit_code, 0) << result.output;
}

// Every case must make WriteWorkbookStream throw std::invalid_argument. The sheets made by `named`
// have no rows, so only their names are judged. "Sheet1" and "sheet1" differ only in case.
TEST(XlsWriter, RefusesWhatExcelCannotHold) {
  const auto one = [](WriterCell cell) { return std::vector<WriterSheet>{WriterSheet{"sheet1", {{cell}}}}; };
  const auto named = [](std::vector<std::string> names) {
    std::vector<WriterSheet> sheets;
    for (auto& n : names) sheets.push_back(WriterSheet{n, {}});
    return sheets;
  };
  WriterSheet row_65537;
  row_65537.rows.resize(65537);
  row_65537.rows.back() = {N(1)};
  WriterSheet col_257;
  col_257.rows = {std::vector<WriterCell>(257)};
  col_257.rows[0][256] = N(1);

  struct Case {
    const char* what;
    std::vector<WriterSheet> sheets;
    WriterOptions options;
  } cases[] = {
      {"no sheet", {}, {}},
      {"empty sheet name", named({""}), {}},
      {"32-character sheet name", named({std::string(32, 'a')}), {}},
      {"slash in sheet name", named({"a/b"}), {}},
      {"bracket in sheet name", named({"x[1]"}), {}},
      {"quote around sheet name", named({"'q'"}), {}},
      {"sheet name not UTF-8", named({"\xC3("}), {}},
      {"duplicate sheet names", named({"Sheet1", "sheet1"}), {}},
      {"text not UTF-8", one(T("ok\xC3(")), {}},
      {"UTF-8 surrogate", one(T("\xED\xA0\x80")), {}},
      {"overlong UTF-8", one(T("\xC0\xAF")), {}},
      {"NaN", one(N(std::nan(""))), {}},
      {"infinity", one(N(-std::numeric_limits<double>::infinity())), {}},
      {"text of 32768 units", one(T(std::string(32768, 'a'))), {}},
      {"row 65537", {row_65537}, {}},
      {"column 257", {col_257}, {}},
      {"inline text too long for a record", one(T(Repeat("长", 5000))), WriterOptions{false, true}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(WriteWorkbookStream(c.sheets, c.options), std::invalid_argument) << c.what;
  }
  // The same 32-character limit minus one, and the same long text in the SST, are fine.
  EXPECT_NO_THROW(WriteWorkbookStream(named({std::string(31, 'a')})));
  EXPECT_NO_THROW(WriteWorkbookStream(one(T(Repeat("长", 5000)))));
}

}  // namespace
}  // namespace velumin::xls
