// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/drill_building.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/control_names.h"
#include "core/conversions.h"
#include "core/random.h"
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

Text 单词语句(std::int32_t 序号) { return "select * from [sheet1$] where 序号 = " + std::to_string(序号); }

// The sheet's word row for a serial: numbers where the sheet has numbers, and a ninth column the
// drill must not read.
std::vector<FieldValue> 行(std::int32_t 序号) {
  const Text s = std::to_string(序号);
  return {static_cast<double>(序号), 7.0,    "かな" + s, "日文" + s, "名", "中文" + s, "单词",
          序号 % 2 ? "1" : "",       "extra"};
}
词条 期望行(std::int32_t 序号) {
  const Text s = std::to_string(序号);
  return {s, "7", "かな" + s, "日文" + s, "名", "中文" + s, "单词", 序号 % 2 ? "1" : ""};
}
const std::vector<Text> 列 = {"序号", "所属课文", "假名",     "日文", "词性",
                              "中文", "词语分类", "易忘词库", "备注"};

class 背默测试 : public ::testing::Test {
 protected:
  void SetUp() override {
    数据源.OpenWorkbook("DBQ=x");
    for (std::int32_t n = 1; n <= 40; ++n) 数据源.answer(单词语句(n), ScriptedTable{列, {行(n)}});
    控件.select(单选框_显示日文);  // a fixed display type keeps the prompt out of the random draws
    SetTickSourceForTesting([this] { return 刻++; });
  }
  void TearDown() override { SetTickSourceForTesting({}); }

  void 清记录() {
    控件.writes.clear();
    数据源.log.clear();
    消息框.boxes.clear();
  }
  void 随机(const Text& 数) {
    控件.select(单选框_随机抽取);
    控件.setText(编辑框_随机背默抽取数, 数);
  }
  std::vector<std::int32_t> 词表序号() const {
    std::vector<std::int32_t> 序号;
    for (const auto& 词 : 状态.背默词表) 序号.push_back(static_cast<std::int32_t>(TextToNumber(词[0])));
    return 序号;
  }

  std::uint32_t 刻 = 1000;
  FakeControls 控件;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, 数据源, 消息框};
};

// Sequential build: one statement per word in 已选序号's order, fields 1..8 by number from the
// first row only, then 1/n, row 1 shown, the five buttons enabled in order; the revealed entry stays.
TEST_F(背默测试, SequentialBuild) {
  数据源.answer(单词语句(3), ScriptedTable{列, {行(3), 行(33)}});  // a serial on two rows
  状态.已选序号 = {3, 1, 12};
  控件.setText(编辑框_显示全部, "earlier entry");
  清记录();

  背默(环境);

  EXPECT_EQ(状态.背默词表, (std::vector<词条>{期望行(3), 期望行(1), 期望行(12)}));
  EXPECT_EQ(状态.背默序号, (std::vector<std::optional<std::int32_t>>{3, 1, 12}));
  std::vector<Text> 期望调用;
  RecordSetHandle h = 1;
  for (std::int32_t 序号 : {3, 1, 12}) {
    期望调用.push_back("Query " + 单词语句(序号));
    for (int j = 1; j <= 8; ++j)
      期望调用.push_back("ReadField " + std::to_string(h) + " " + std::to_string(j));
    期望调用.push_back("CloseRecordSet " + std::to_string(h++));
  }
  EXPECT_EQ(数据源.log, 期望调用);
  const std::vector<Text> 期望写 = {
      "text 标签_背默进度=1/3",          "text 标签_易忘词=",
      "text 标签_显示类型=日文",         "text 编辑框_显示=日文3",
      "text 标签_易忘词=已加入易忘词库", "disabled 按钮_下一个=0",
      "disabled 按钮_上一个=0",          "disabled 按钮_显示全部=0",
      "disabled 按钮_删除易忘词库=0",    "disabled 按钮_加入易忘词库=0",
  };
  EXPECT_EQ(控件.writes, 期望写);
  EXPECT_EQ(控件.text(编辑框_显示全部), "earlier entry");
  EXPECT_EQ(状态.当前位置, 1);
  EXPECT_EQ(状态.SQL语句, 单词语句(12));
  EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{3, 1, 12}));
  EXPECT_EQ(数据源.openRecordSets(), 0u);
  EXPECT_TRUE(消息框.boxes.empty());
}

// Rows the data source cannot give: a rejected statement leaves its row empty; short rows pad with
// empty fields; a drill with nothing read at all is refused and the previous drill stays.
TEST_F(背默测试, MissingWords) {
  数据源.answer(单词语句(5), ScriptedTable{{"序号", "所属课文", "假名"}, {{5.0, 2.0, Text("ご")}}});
  状态.已选序号 = {2, 99, 5};
  背默(环境);
  ASSERT_EQ(状态.背默词表.size(), 3u);
  EXPECT_EQ(状态.背默词表[0], 期望行(2));
  EXPECT_EQ(状态.背默词表[1], 词条{});
  EXPECT_EQ(状态.背默词表[2], (词条{"5", "2", "ご", "", "", "", "", ""}));
  // A serial the sheet does not hold has none to mark by.
  EXPECT_EQ(状态.背默序号, (std::vector<std::optional<std::int32_t>>{2, std::nullopt, 5}));
  EXPECT_EQ(控件.text(标签_背默进度), "1/3");
  EXPECT_TRUE(消息框.boxes.empty());

  const auto 之前 = 状态.背默词表;
  状态.当前位置 = 2;
  状态.已选序号 = {97, 98};
  清记录();
  背默(环境);
  ASSERT_EQ(消息框.boxes.size(), 1u);
  EXPECT_EQ(消息框.boxes[0].title, "错误");
  EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
  EXPECT_NE(消息框.boxes[0].text.find("not in the script"), Text::npos);
  EXPECT_EQ(状态.背默词表, 之前);
  EXPECT_EQ(状态.当前位置, 2);
  EXPECT_TRUE(控件.writes.empty());
  EXPECT_EQ(状态.SQL语句, 单词语句(98));
}

TEST_F(背默测试, NoLibraryChosen) {
  清记录();
  背默(环境);
  ASSERT_EQ(消息框.boxes.size(), 1u);
  EXPECT_EQ(消息框.boxes[0].text, "请先选择词库。");
  EXPECT_EQ(消息框.boxes[0].title, "提示：");
  EXPECT_EQ(消息框.boxes[0].icon, 图标::感叹号);
  EXPECT_TRUE(数据源.log.empty());
  EXPECT_TRUE(控件.writes.empty());
}

// The draw count box: truncation, nothing for counts between -1 and 1, and boxes for the rest.
TEST_F(背默测试, DrawCount) {
  struct 情形 {
    Text 数;
    std::size_t 行数;  // 0: no drill built
    Text 消息;         // "": no box
  };
  const 情形 情形们[] = {
      {"3.9", 3, ""},
      {"1", 1, ""},
      {"\xA3\xB2", 2, ""},  // full-width 2
      {"10", 10, ""},
      {"", 0, ""},
      {"abc", 0, ""},
      {"0.7", 0, ""},
      {"-0.5", 0, ""},
      {"11", 0, "默写数大于词库数量，请重新选择。"},
      {"-2", 0, "默写数必须是正数，请重新输入。"},
      {"3000000000", 0, "默写数必须是正数，请重新输入。"},
      {"1e400", 0, "默写数必须是正数，请重新输入。"},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE("[" + 例.数 + "]");
    // A drill already on screen, built sequentially from another library.
    状态.已选序号 = {40};
    控件.select(单选框_顺序背默);
    背默(环境);
    ASSERT_EQ(状态.背默词表.size(), 1u);
    状态.已选序号 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    状态.抽取序号 = {40};
    随机(例.数);
    清记录();

    背默(环境);

    if (例.消息.empty()) {
      EXPECT_TRUE(消息框.boxes.empty());
    } else {
      ASSERT_EQ(消息框.boxes.size(), 1u);
      EXPECT_EQ(消息框.boxes[0].text, 例.消息);
      EXPECT_EQ(消息框.boxes[0].title, "错误");
      EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
    }
    if (例.行数) {
      EXPECT_EQ(状态.背默词表.size(), 例.行数);
      EXPECT_EQ(控件.text(标签_背默进度), "1/" + std::to_string(例.行数));
    } else {
      EXPECT_EQ(状态.背默词表, (std::vector<词条>{期望行(40)}));  // the previous drill stays
      EXPECT_TRUE(数据源.log.empty());
      EXPECT_TRUE(控件.writes.empty());
      if (!例.消息.empty()) {
        EXPECT_EQ(状态.抽取序号, (std::vector<std::int32_t>{40}));  // a refused draw
      }
    }
    EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
}

// Over many seeds: the draw never repeats a serial, takes only serials of the pool, and a full draw
// is a permutation; the order really varies, and every draw size reaches every word of the pool, in
// every place of the draw (a draw of 1 from the first words only would pass the other checks).
TEST_F(背默测试, DrawIsWithoutRepeats) {
  const std::vector<std::int32_t> 池 = {17, 4, 23, 8, 15, 42, 16, 5, 31, 9, 12, 27};
  const std::set<std::int32_t> 全部(池.begin(), 池.end());
  std::set<std::vector<std::int32_t>> 顺序们;
  for (std::int32_t 抽取数 : {1, 5, 11, 12}) {
    SCOPED_TRACE(抽取数);
    std::set<std::int32_t> 抽到过;
    std::set<std::int32_t> 首位抽到过;  // the first place too: it is drawn from the whole pool
    for (int 次 = 0; 次 < 300; ++次) {
      ASSERT_TRUE(随机抽取序号(环境, 池, 抽取数));
      const auto& 抽 = 状态.抽取序号;
      ASSERT_EQ(抽.size(), static_cast<size_t>(抽取数));
      ASSERT_EQ(std::set<std::int32_t>(抽.begin(), 抽.end()).size(), 抽.size()) << "repeat at " << 次;
      for (auto 序号 : 抽) ASSERT_NE(std::find(池.begin(), 池.end(), 序号), 池.end());
      抽到过.insert(抽.begin(), 抽.end());
      首位抽到过.insert(抽.front());
      if (抽取数 == 12) 顺序们.insert(抽);
    }
    EXPECT_EQ(抽到过, 全部);
    EXPECT_EQ(首位抽到过, 全部);
  }
  EXPECT_GT(顺序们.size(), 250u);
  EXPECT_TRUE(消息框.boxes.empty());
}

// A random drill of the whole library holds every word once, and leaves 已选序号 for a following
// sequential drill in its own order.
TEST_F(背默测试, RandomThenSequential) {
  状态.已选序号 = {6, 2, 9, 4, 1};
  随机("5");
  背默(环境);
  auto 序号 = 词表序号();
  EXPECT_EQ(序号, 状态.抽取序号);
  std::sort(序号.begin(), 序号.end());
  EXPECT_EQ(序号, (std::vector<std::int32_t>{1, 2, 4, 6, 9}));
  EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{6, 2, 9, 4, 1}));

  控件.select(单选框_顺序背默);
  背默(环境);
  EXPECT_EQ(词表序号(), (std::vector<std::int32_t>{6, 2, 9, 4, 1}));
}

TEST_F(背默测试, ProgressCaptionCountsRows) {
  状态.已选序号.clear();
  for (std::int32_t n = 1; n <= 40; ++n) 状态.已选序号.push_back(n);
  清记录();
  背默(环境);
  EXPECT_EQ(控件.text(标签_背默进度), "1/40");
  EXPECT_EQ(数据源.log.size(), 40u * 10u);
}

}  // namespace
}  // namespace velumin
