// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every statement the program sends, on the vocabulary sheet in each shape, through the data source
// served from memory and through the one over a workbook file.
#include <gtest/gtest.h>

#include "app/startup_statements.h"
#include "core/conversions.h"
#include "drill/drill_statements.h"
#include "library/selection_statements.h"
#include "workbook/source/tests/vocabulary.h"

namespace velumin::testing {
namespace {

using V = std::vector<Text>;

struct Source {
  const char* name;
  std::unique_ptr<DataSource> (*open)(const TestRows& rows);
};

class Statements : public ::testing::TestWithParam<std::tuple<Source, Shape>> {
 protected:
  const Shape& shape() const { return std::get<1>(GetParam()); }
  std::unique_ptr<DataSource> OpenForTest(const TestRows& rows) const {
    return std::get<0>(GetParam()).open(rows);
  }
};

TEST_P(Statements, CountsAndRowStatements) {
  auto ds = OpenForTest(BuildRows(shape().columns));
  ASSERT_TRUE(ds);
  EXPECT_EQ(Count(*ds, 语句::全部计数), 9);
  EXPECT_EQ(Count(*ds, 语句::全部课程计数), 9);
  EXPECT_EQ(Serials(*ds, 语句::上册计数), (V{"1", "2", "3", "4", "7", "9"}));
  EXPECT_EQ(Serials(*ds, 语句::下册计数), (V{"5", "6", "7"}));  // the lesson typed as text "48" counts
  const Text range = Text(语句::课文范围计数前缀) + "2" + 语句::课文范围计数中段 + "24";
  EXPECT_EQ(Serials(*ds, range), (V{"3", "4", "7", "9"}));
  EXPECT_EQ(Serials(*ds, range + 语句::单词条件), (V{"3", "7"}));
  EXPECT_EQ(Serials(*ds, range + 语句::短语条件), (V{"4"}));
  EXPECT_EQ(Serials(*ds, Text(语句::全部课程计数) + 语句::短语条件), (V{"4", "5"}));
  // Flags: "1" and the number 1 match; " 1" and "1.0" do not.
  EXPECT_EQ(Serials(*ds, 语句::易忘词计数), (V{"1", "5", "7", "9"}));
  EXPECT_EQ(Serials(*ds, Text(语句::易忘词计数) + 语句::单词条件), (V{"1", "7"}));
  // A lesson box left empty makes the range statement malformed: rejected.
  EXPECT_EQ(Count(*ds, Text(语句::课文范围计数前缀) + 语句::课文范围计数中段 + "5"), -1);
  EXPECT_NE(ds->LastError().find("语句有误"), Text::npos);
}

TEST_P(Statements, WordStatementReadsEightFieldsInSheetOrder) {
  const std::vector<Text>& columns = shape().columns;
  auto ds = OpenForTest(BuildRows(columns));
  ASSERT_TRUE(ds);
  auto words = VocabularyRows();
  for (double serial : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 9.0}) {
    SCOPED_TRACE(serial);
    // The first row of a repeated serial.
    const auto& word = *std::find_if(words.begin(), words.end(),
                                     [&](auto& w) { return std::get<double>(w.at("序号")) == serial; });
    RecordSetHandle h = ds->Query(语句::单词语句前缀 + NumberToText(serial));
    ASSERT_NE(h, 0);
    for (int field = 1; field <= 8; ++field) {
      FieldValue v = ds->ReadField(h, field);
      if (static_cast<size_t>(field) > columns.size()) {
        EXPECT_EQ(v, FieldValue(Text()));  // fewer columns: the missing fields are empty texts
        continue;
      }
      const Text& name = columns[static_cast<size_t>(field - 1)];
      const TestCell& cell = word.at(name);
      if (name == "序号" || name == "所属课文" || name == "难度") {
        ASSERT_TRUE(std::holds_alternative<double>(v)) << name;  // numeric columns give reals
      } else {
        ASSERT_TRUE(std::holds_alternative<Text>(v)) << name;
      }
      Text expected;
      if (auto* d = std::get_if<double>(&cell)) expected = NumberToText(*d);
      if (auto* t = std::get_if<Text>(&cell)) expected = *t;
      EXPECT_EQ(Str(v), expected) << name;
    }
    ds->CloseRecordSet(h);
  }
  // The repeated serial 7: its first row, then the second, in sheet order.
  RecordSetHandle h = ds->Query(Text(语句::单词语句前缀) + "7");
  EXPECT_EQ(Str(ds->ReadField(h, Text("假名"))), "えき");
  ds->MoveNext(h);
  EXPECT_EQ(Str(ds->ReadField(h, Text("假名"))), "でんしゃ");
  ds->CloseRecordSet(h);
}

TEST_P(Statements, FlagUpdatesChangeEveryRowOfTheSerial) {
  auto ds = OpenForTest(BuildRows(shape().columns));
  ASSERT_TRUE(ds);
  auto flag_of_second_seven = [&] {
    RecordSetHandle h = ds->Query(Text(语句::单词语句前缀) + "7");
    ds->MoveNext(h);
    FieldValue v = ds->ReadField(h, Text("易忘词库"));
    ds->CloseRecordSet(h);
    return v;
  };
  ASSERT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "7")) << ds->LastError();
  EXPECT_EQ(Serials(*ds, 语句::易忘词计数), (V{"1", "5", "7", "7", "9"}));
  EXPECT_EQ(flag_of_second_seven(), FieldValue(Text("1")));

  ASSERT_TRUE(ds->Execute(Text(语句::删除易忘前缀) + "7")) << ds->LastError();
  EXPECT_EQ(Serials(*ds, 语句::易忘词计数), (V{"1", "5", "9"}));
  EXPECT_EQ(flag_of_second_seven(), FieldValue(Text()));
  // The cleared flag is an empty cell, which "= ''" never matches.
  EXPECT_EQ(Count(*ds, "select count(*) from [sheet1$] where 易忘词库 = ''"), 0);
  // A serial with no row: nothing matched, still a success.
  EXPECT_TRUE(ds->Execute(Text(语句::删除易忘前缀) + "12345"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, Statements,
                         ::testing::Combine(::testing::Values(Source{"memory", &OpenInMemory},
                                                              Source{"file", &OpenFromFile}),
                                            ::testing::ValuesIn(Shapes())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_shape" +
                                  std::to_string(info.index % Shapes().size());
                         });

}  // namespace
}  // namespace velumin::testing
