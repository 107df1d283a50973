// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "library/selection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/control_names.h"
#include "core/conversions.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

using namespace velumin::控件;
using testing::FakeControls;
using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;
using testing::ScriptedTable;

const Text 全部 = "select count(*) from [sheet1$] where 1 = 1";
const Text 全部行 = "select * from [sheet1$] where 1 = 1";

ScriptedTable 计数表(FieldValue 数) { return {{"Expr1000"}, {{数}}}; }

// Rows with the serial in the second column, so reading it by number 1 would give the lesson.
ScriptedTable 序号表(std::vector<FieldValue> 序号们) {
  ScriptedTable t{{"所属课文", "序号", "假名"}, {}};
  for (auto& 序号 : 序号们) t.rows.push_back({FieldValue(3.0), 序号, FieldValue(Text("かな"))});
  return t;
}

class 选词库测试 : public ::testing::Test {
 protected:
  void SetUp() override { 数据源.OpenWorkbook("DBQ=x"); }

  // A selection already in force, to see that failures keep it.
  void 先选全部(std::vector<std::int32_t> 序号) {
    std::vector<FieldValue> 值;
    for (auto n : 序号) 值.push_back(static_cast<double>(n));
    数据源.answer(全部, 计数表(static_cast<double>(序号.size())));
    数据源.answer(全部行, 序号表(值));
    选词库(环境);
    ASSERT_EQ(状态.已选序号, 序号);
    控件.writes.clear();
    数据源.log.clear();
  }

  void 期望选择未变(const std::vector<std::int32_t>& 序号, const Text& 语句) {
    EXPECT_EQ(状态.已选序号, 序号);
    EXPECT_EQ(状态.已选总数, static_cast<std::int32_t>(序号.size()));
    EXPECT_EQ(控件.text(标签_已选数量), std::to_string(序号.size()));
    EXPECT_TRUE(控件.writes.empty());
    EXPECT_EQ(状态.SQL语句, 语句);
    EXPECT_EQ(数据源.openRecordSets(), 0u);
  }

  FakeControls 控件;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, 数据源, 消息框};
};

// Every library with every category setting: the count statement, the row statement sent after it,
// and SQL语句 holding the count statement without its category condition.
TEST_F(选词库测试, StatementsForEveryLibraryAndCategory) {
  struct 词库 {
    const char* 单选框;
    Text 条件;
  };
  const 词库 词库们[] = {
      {单选框_新标准日本语初级全部, "1 = 1"},
      {单选框_新标准日本语初级上册, "所属课文 < 25"},
      {单选框_新标准日本语初级下册, "所属课文 > 24"},
      {单选框_自选课文词库, "所属课文 >= 9 and 所属课文 <= 10"},
      {单选框_易忘词库, "易忘词库 = '1'"},
  };
  struct 分类 {
    int 单词, 短语;
    Text 尾;
  };
  const 分类 分类们[] = {
      {1, 1, ""},
      {1, 0, " and 词语分类 = '单词'"},
      {0, 1, " and 词语分类 = '短语'"},
      {0, 0, ""},
  };
  for (const auto& 库 : 词库们) {
    for (const auto& 类 : 分类们) {
      SCOPED_TRACE(Text(库.单选框) + " " + std::to_string(类.单词) + std::to_string(类.短语));
      控件.select(库.单选框);
      控件.setChecked(选择框_单词, 类.单词);
      控件.setChecked(选择框_短语, 类.短语);
      // Lesson boxes that would be refused if another library read them.
      const bool 范围 = 库.单选框 == Text(单选框_自选课文词库);
      控件.setText(编辑框_课文起, 范围 ? "9" : "10");
      控件.setText(编辑框_课文止, 范围 ? "10" : "1");
      const Text 计数 = "select count(*) from [sheet1$] where " + 库.条件 + 类.尾;
      const Text 行 = "select * from [sheet1$] where " + 库.条件 + 类.尾;
      数据源.answer(计数, 计数表(2.0));
      数据源.answer(行, 序号表({5.0, 6.0}));
      数据源.log.clear();
      状态.已选序号.clear();

      选词库(环境);

      ASSERT_GE(数据源.log.size(), 2u);
      EXPECT_EQ(数据源.log[0], "Query " + 计数);
      const auto 行查询 = std::find(数据源.log.begin(), 数据源.log.end(), "Query " + 行);
      EXPECT_NE(行查询, 数据源.log.end());
      EXPECT_EQ(状态.SQL语句, "select count(*) from [sheet1$] where " + 库.条件);
      EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{5, 6}));
      EXPECT_TRUE(消息框.boxes.empty());
    }
  }
  // The bytes are GBK: 所属课文 is CB F9 CA F4 BF CE CE C4.
  控件.select(单选框_新标准日本语初级上册);
  EXPECT_EQ(生成计数语句(环境), "select count(*) from [sheet1$] where \xCB\xF9\xCA\xF4\xBF\xCE\xCE\xC4 < 25");
}

// The whole click, call by call: count read by number, count record set closed before the row
// statement, exactly the counted rows read by the name 序号, then closed; the caption shows the count.
TEST_F(选词库测试, ClickSendsTwoStatementsAndReadsSerialsByNameInRowOrder) {
  先选全部({1, 2, 3, 4});
  控件.select(单选框_新标准日本语初级下册);
  控件.setChecked(选择框_单词, 0);
  const Text 计数 = "select count(*) from [sheet1$] where 所属课文 > 24 and 词语分类 = '短语'";
  const Text 行 = "select * from [sheet1$] where 所属课文 > 24 and 词语分类 = '短语'";
  数据源.answer(计数, 计数表(3.0));
  数据源.answer(行, 序号表({30.0, 7.0, 19.0}));

  选词库(环境);

  const std::vector<Text> 期望 = {
      "Query " + 计数,    "ReadField 3 1", "CloseRecordSet 3", "Query " + 行,
      "ReadField 4 序号", "MoveNext 4",    "ReadField 4 序号", "MoveNext 4",
      "ReadField 4 序号", "MoveNext 4",    "CloseRecordSet 4",
  };
  EXPECT_EQ(数据源.log, 期望);
  EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{30, 7, 19}));  // replaced, not merged
  EXPECT_EQ(状态.已选总数, 3);
  EXPECT_EQ(控件.writes, (std::vector<Text>{"text 标签_已选数量=3"}));
  EXPECT_EQ(状态.SQL语句, "select count(*) from [sheet1$] where 所属课文 > 24");
  EXPECT_EQ(状态.记录集句柄, 4);
  EXPECT_TRUE(消息框.boxes.empty());
}

// The lesson boxes go into the statement as they stand; only the order of their numbers is checked.
TEST_F(选词库测试, LessonRange) {
  struct 情形 {
    Text 起, 止;
    bool 接受;
  };
  const 情形 情形们[] = {
      {"9", "10", true},                             // numbers, not texts, are compared
      {"12", "12", true},                            // one lesson
      {"10", "9", false},       {"05", "7", true},   // as it stands, not rewritten
      {" 3", "3x", true},                            // untrimmed; 3x reads as 3
      {"\xA3\xB3", "2", false},                      // full-width 3 reads as 3
      {"2", "\xA3\xB3", true},  {"abc", "0", true},  // both read as 0
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.起 + ".." + 例.止);
    控件.select(单选框_自选课文词库);
    控件.setText(编辑框_课文起, 例.起);
    控件.setText(编辑框_课文止, 例.止);
    状态.SQL语句 = "previous";
    消息框.boxes.clear();
    const Text 语句 = 生成计数语句(环境);
    if (例.接受) {
      EXPECT_EQ(语句,
                "select count(*) from [sheet1$] where 所属课文 >= " + 例.起 + " and 所属课文 <= " + 例.止);
      EXPECT_EQ(状态.SQL语句, 语句);
      EXPECT_TRUE(消息框.boxes.empty());
    } else {
      EXPECT_EQ(语句, "");
      EXPECT_EQ(状态.SQL语句, "previous");
      ASSERT_EQ(消息框.boxes.size(), 1u);
      EXPECT_EQ(消息框.boxes[0].text, "课文选择有误，请重新选择。");
      EXPECT_EQ(消息框.boxes[0].title, "词库选择错误。");
      EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
    }
  }
}

// A refused range or no library at all: nothing is sent and the previous selection stands.
TEST_F(选词库测试, ClicksThatBuildNoStatementChangeNothing) {
  先选全部({8, 9});
  const Text 之前 = 状态.SQL语句;

  控件.select(单选框_自选课文词库);
  控件.setText(编辑框_课文起, "10");
  控件.setText(编辑框_课文止, "9");
  控件.writes.clear();
  选词库(环境);
  EXPECT_EQ(消息框.boxes.size(), 1u);
  EXPECT_TRUE(数据源.log.empty());
  期望选择未变({8, 9}, 之前);

  for (const char* 单选框 : {单选框_新标准日本语初级全部, 单选框_新标准日本语初级上册,
                             单选框_新标准日本语初级下册, 单选框_自选课文词库, 单选框_易忘词库})
    控件.setChecked(单选框, 0);
  选词库(环境);
  EXPECT_EQ(消息框.boxes.size(), 1u);  // no further box
  EXPECT_TRUE(数据源.log.empty());
  期望选择未变({8, 9}, 之前);
}

// The window keeps one library radio button checked: the one clicked last decides, whichever was
// checked before it.
TEST_F(选词库测试, LastClickedLibraryDecides) {
  控件.setText(编辑框_课文起, "3");
  控件.setText(编辑框_课文止, "4");
  const struct {
    const char* 单选框;
    const char* 语句;
  } 点击们[] = {
      {单选框_易忘词库, "select count(*) from [sheet1$] where 易忘词库 = '1'"},
      {单选框_新标准日本语初级下册, "select count(*) from [sheet1$] where 所属课文 > 24"},
      {单选框_自选课文词库, "select count(*) from [sheet1$] where 所属课文 >= 3 and 所属课文 <= 4"},
      {单选框_新标准日本语初级上册, "select count(*) from [sheet1$] where 所属课文 < 25"},
      {单选框_易忘词库, "select count(*) from [sheet1$] where 易忘词库 = '1'"},
      {单选框_新标准日本语初级全部, "select count(*) from [sheet1$] where 1 = 1"},
  };
  for (const auto& 点 : 点击们) {
    SCOPED_TRACE(点.单选框);
    控件.select(点.单选框);
    EXPECT_EQ(生成计数语句(环境), 点.语句);
  }
}

// A source that, like the workbook engine, reports a column it was asked for by a name it lacks.
class 缺列数据源 : public ScriptedDataSource {
 public:
  FieldValue ReadField(RecordSetHandle h, const Text& name) override {
    错误_ = "没有名为“" + name + "”的列";  // quoted, as the engine names columns
    return ScriptedDataSource::ReadField(h, name);
  }
  FieldValue ReadField(RecordSetHandle h, int field) override {
    return ScriptedDataSource::ReadField(h, field);
  }
  RecordSetHandle Query(const Text& s) override {
    错误_.clear();
    return ScriptedDataSource::Query(s);
  }
  Text LastError() const override { return 错误_.empty() ? ScriptedDataSource::LastError() : 错误_; }

 private:
  Text 错误_;
};

// Rejected statements and unreadable values: a box naming the cause, and the previous selection
// (list, total, caption) stays in force as a whole.
TEST_F(选词库测试, FailuresKeepThePreviousSelection) {
  const Text 上册 = "select count(*) from [sheet1$] where 所属课文 < 25";
  const Text 上册行 = "select * from [sheet1$] where 所属课文 < 25";
  struct 情形 {
    const char* 名;
    bool 有计数;
    FieldValue 计数;
    bool 有行;
    std::vector<FieldValue> 序号;
    Text 原因;  // must appear in the box text
  };
  const 情形 情形们[] = {
      {"count statement rejected", false, {}, false, {}, "not in the script: " + 上册},
      {"count is text", true, Text("abc"), true, {1.0}, "abc"},
      {"count is empty", true, std::monostate{}, true, {1.0}, "（空）"},
      {"count is negative", true, -1.0, true, {}, "-1"},
      {"count beyond 32 bits", true, 3e9, true, {1.0}, "3000000000"},
      {"row statement rejected", true, 2.0, false, {}, "not in the script: " + 上册行},
      {"serial is text", true, 3.0, true, {1.0, Text("x12"), 3.0}, "x12"},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.名);
    ScriptedDataSource 新数据源;
    新数据源.OpenWorkbook("DBQ=x");
    处理环境 新环境{状态, 控件, 新数据源, 消息框};
    状态 = {};
    状态.已选序号 = {8, 9};
    状态.已选总数 = 2;
    控件.setText(标签_已选数量, "2");
    控件.writes.clear();
    消息框.boxes.clear();
    控件.select(单选框_新标准日本语初级上册);
    if (例.有计数) 新数据源.answer(上册, 计数表(例.计数));
    if (例.有行) 新数据源.answer(上册行, 序号表(例.序号));

    选词库(新环境);

    ASSERT_EQ(消息框.boxes.size(), 1u);
    EXPECT_EQ(消息框.boxes[0].title, "词库选择错误。");
    EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
    EXPECT_NE(消息框.boxes[0].text.find(例.原因), Text::npos) << 消息框.boxes[0].text;
    EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{8, 9}));
    EXPECT_EQ(状态.已选总数, 2);
    EXPECT_TRUE(控件.writes.empty());
    EXPECT_EQ(状态.SQL语句, 上册);  // the statement was built, so it is the last one
    EXPECT_EQ(新数据源.openRecordSets(), 0u);
  }
}

// A source that tells the columns of its record sets, as the workbook engine does.
class 报列数据源 : public ScriptedDataSource {
 public:
  std::vector<Text> ColumnNames(RecordSetHandle h) const override {
    return h ? std::vector<Text>{"编号", "假名"} : std::vector<Text>{};
  }
};

// Without a column 序号 the row statement still runs; the box names the column, whether the source
// reports it on the read or tells its columns.
TEST_F(选词库测试, MissingSerialColumnIsNamed) {
  缺列数据源 读时报错;
  报列数据源 先报列名;
  for (ScriptedDataSource* 源 :
       {static_cast<ScriptedDataSource*>(&读时报错), static_cast<ScriptedDataSource*>(&先报列名)}) {
    源->OpenWorkbook("DBQ=x");
    处理环境 新环境{状态, 控件, *源, 消息框};
    状态.已选序号 = {8};
    消息框.boxes.clear();
    源->answer(全部, 计数表(2.0));
    源->answer(全部行, ScriptedTable{{"编号", "假名"}, {{1.0, Text("a")}, {2.0, Text("b")}}});
    选词库(新环境);
    ASSERT_EQ(消息框.boxes.size(), 1u);
    EXPECT_EQ(消息框.boxes[0].title, "词库选择错误。");
    EXPECT_NE(消息框.boxes[0].text.find("“序号”"), Text::npos);
    EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{8}));
    EXPECT_EQ(源->openRecordSets(), 0u);
  }
}

// The workbook changed between the two statements: only the rows really read are kept, never the
// zeros that reads past the end give, and the caption counts what was kept. An empty selection is
// a valid one.
TEST_F(选词库测试, FewerRowsThanCountedKeepsOnlyRowsRead) {
  struct 情形 {
    double 计数;
    std::vector<FieldValue> 序号;
    std::vector<std::int32_t> 期望;
  };
  const 情形 情形们[] = {
      {4.0, {11.0, 12.0}, {11, 12}},
      {3.0, {}, {}},
      {0.0, {}, {}},  // forgotten-words library with nothing flagged
      {3.0, {11.0, std::monostate{}, 13.0}, {11, 13}},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.计数);
    ScriptedDataSource 新数据源;
    新数据源.OpenWorkbook("DBQ=x");
    处理环境 新环境{状态, 控件, 新数据源, 消息框};
    状态.已选序号 = {99};
    新数据源.answer(全部, 计数表(例.计数));
    新数据源.answer(全部行, 序号表(例.序号));
    选词库(新环境);
    EXPECT_TRUE(消息框.boxes.empty());
    EXPECT_EQ(状态.已选序号, 例.期望);
    EXPECT_EQ(状态.已选总数, static_cast<std::int32_t>(例.期望.size()));
    EXPECT_EQ(控件.text(标签_已选数量), NumberToText(static_cast<std::int32_t>(例.期望.size())));
    const auto 读数 = std::count(新数据源.log.begin(), 新数据源.log.end(), "ReadField 2 序号");
    EXPECT_EQ(读数, static_cast<long>(例.计数));  // exactly the counted rows are read
  }
}

}  // namespace
}  // namespace velumin
