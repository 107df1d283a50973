// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/forgotten_marking.h"

#include <gtest/gtest.h>

#include "core/control_names.h"
#include "drill/navigation.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

using namespace velumin::控件;
using testing::FakeControls;
using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;

// The handlers finish each prefix with the word's serial, and every case compares the whole
// statement, so a change to a prefix's spacing or quoting breaks each expectation.
const Text 加入 = "update [sheet1$] set 易忘词库 = 1 where 序号 = ";
const Text 删除 = "update [sheet1$] set 易忘词库 = '' where 序号 = ";

class 易忘标记测试 : public ::testing::Test {
 protected:
  void SetUp() override {
    数据源.OpenWorkbook("DBQ=x");
    // The drill has three rows. The cases rewrite only the middle one (さくら, serial 57). The third
    // row's field 8 already holds "1", so the sheet counts it as flagged.
    状态.背默词表 = {{"56", "3", "あ", "亜", "名", "亚", "单词", ""},
                     {"57", "3", "さくら", "桜", "名", "樱花", "单词", ""},
                     {"58", "3", "い", "", "名", "", "单词", "1"}};
    状态.背默序号 = {56, 57, 58};
    // 当前位置 counts from 1, so 2 points at 背默词表[1], the row the handlers act on.
    状态.当前位置 = 2;
    控件.select(单选框_显示假名);
    控件.setText(编辑框_显示, "さくら");
    控件.setText(标签_背默进度, "2/3");
    控件.setText(编辑框_显示全部, "\r\n 假名：さくら\r\n");
    // Setup's own writes are cleared so that later comparisons see only what a handler writes.
    控件.writes.clear();
  }

  FakeControls 控件;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, 数据源, 消息框};
};

// The statement is the prefix and the word's serial as a number, whatever field 1 holds; only an
// update that reached the file (ran and changed the word's row) changes the caption and then field
// 8. Anything else is told in a box, in the data source's own words, and nothing on screen moves.
TEST_F(易忘标记测试, StatementsAndOutcomes) {
  const Text 只读 = "无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。";
  const Text 被占用 = "工作簿正被其他程序占用。";
  const Text 不在 = "已不在词汇表中，可能已被其他程序改动或删除，工作簿未改动。请重新选词库后再背默。";
  struct 情形 {
    const char* 名;
    void (*处理)(处理环境&);
    std::optional<std::int32_t> 序号;
    Text 字段1, 旧标志;
    // With a value, the scripted execute succeeds and reports that many changed rows; nullopt
    // makes the data source refuse, giving 拒因 as its reason.
    std::optional<std::int64_t> 行数;  // nullopt: refused with 拒因
    Text 拒因, 语句, 标题, 新标志, 消息;
  };
  const 情形 情形们[] = {
      {"add", 加入易忘词库, 57, "57", "", 1, "", 加入 + "57", "已加入易忘词库", "1", ""},
      {"add again", 加入易忘词库, 57, "57", "1", 1, "", 加入 + "57", "已加入易忘词库", "1", ""},
      {"remove", 删除易忘词库, 57, "57", "1", 1, "", 删除 + "57", "已从易忘词库删除", "", ""},
      {"remove, not on the list", 删除易忘词库, 57, "57", "", 1, "", 删除 + "57", "已从易忘词库删除", "", ""},
      {"two rows with the serial", 加入易忘词库, 57, "57", "", 2, "", 加入 + "57", "已加入易忘词库", "1", ""},
      {"add refused", 加入易忘词库, 57, "57", "", std::nullopt, 只读, 加入 + "57", "", "",
       "未能加入易忘词库：" + 只读},
      {"remove refused", 删除易忘词库, 57, "57", "1", std::nullopt, 被占用, 删除 + "57", "", "1",
       "未能从易忘词库删除：" + 被占用},
      {"refused without a reason", 加入易忘词库, 57, "57", "", std::nullopt, "", 加入 + "57", "", "",
       "未能加入易忘词库：工作簿未改动。"},
      {"add changed no row", 加入易忘词库, 57, "57", "", 0, "", 加入 + "57", "", "",
       "未能加入易忘词库：该词（序号 57）" + 不在},
      {"remove changed no row", 删除易忘词库, 57, "57", "1", 0, "", 删除 + "57", "", "1",
       "未能从易忘词库删除：该词（序号 57）" + 不在},
      {"the serial, not field 1's text", 加入易忘词库, 57, " 057", "", 1, "", 加入 + "57", "已加入易忘词库",
       "1", ""},
      {"field 1 holding SQL never reaches the statement", 加入易忘词库, 57, "0 or 1=1", "", 1, "",
       加入 + "57", "已加入易忘词库", "1", ""},
      {"remove beside SQL in field 1", 删除易忘词库, -3, "1) or (1=1", "1", 1, "", 删除 + "-3",
       "已从易忘词库删除", "", ""},
      {"no serial: the bare prefix, refused", 加入易忘词库, std::nullopt, "", "", std::nullopt,
       "syntax error", 加入, "", "", "未能加入易忘词库：该词" + 不在},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.名);
    // Each case rewrites only the serial, field 1 and field 8 of row 2. Rows 1 and 3 are copied
    // below so the test can show they stay untouched.
    状态.背默序号[1] = 例.序号;
    状态.背默词表[1][0] = 例.字段1;
    状态.背默词表[1][7] = 例.旧标志;
    if (例.行数) {
      数据源.answerExecute(例.语句, true, *例.行数);
    } else {
      数据源.refuseExecute(例.语句, 例.拒因);
    }
    // The logs are cleared after scripting, so each case must show exactly one Execute of its own
    // statement.
    数据源.log.clear();
    控件.writes.clear();
    消息框.boxes.clear();
    const auto 其他行 = std::vector<词条>{状态.背默词表[0], 状态.背默词表[2]};

    例.处理(环境);

    EXPECT_EQ(状态.SQL语句, 例.语句);
    EXPECT_EQ(数据源.log, std::vector<Text>{"Execute " + 例.语句});
    // The caption is written only when rows changed (1 or 2 both count). A refusal or 0 rows
    // leaves the controls unwritten.
    EXPECT_EQ(控件.writes,
              例.标题.empty() ? std::vector<Text>{} : std::vector<Text>{"text 标签_易忘词=" + 例.标题});
    EXPECT_EQ(状态.背默词表[1][7], 例.新标志);
    EXPECT_EQ((std::vector<词条>{状态.背默词表[0], 状态.背默词表[2]}), 其他行);
    // The position, prompt, progress and revealed entry stay as set up in every outcome, success
    // or failure.
    EXPECT_EQ(状态.当前位置, 2);
    EXPECT_EQ(控件.text(编辑框_显示), "さくら");
    EXPECT_EQ(控件.text(标签_背默进度), "2/3");
    EXPECT_EQ(控件.text(编辑框_显示全部), "\r\n 假名：さくら\r\n");
    if (例.消息.empty()) {
      EXPECT_TRUE(消息框.boxes.empty());
    } else {
      // A failure shows exactly one error box. With an empty reason, "工作簿未改动。" follows the prefix;
      // with 0 rows, the serial is named.
      ASSERT_EQ(消息框.boxes.size(), 1u);
      EXPECT_EQ(消息框.boxes[0].text, 例.消息);
      EXPECT_EQ(消息框.boxes[0].title, "错误：");
      EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
    }
  }
}

// The mark follows the word: stepping away and back shows what the workbook now holds.
TEST_F(易忘标记测试, MarkFollowsTheWordAfterSteps) {
  // Trace: the add sets row 2's field 8 to "1"; the step to row 3 shows its flag from setup; the
  // step back shows row 2's new mark. After the remove, going back and forth leaves the caption
  // empty.
  数据源.answerExecute(加入 + "57", true);
  数据源.answerExecute(删除 + "57", true);
  加入易忘词库(环境);
  下一个(环境);
  EXPECT_EQ(控件.text(标签_易忘词), "已加入易忘词库");  // row 3 is flagged in the sheet too
  上一个(环境);
  EXPECT_EQ(控件.text(标签_易忘词), "已加入易忘词库");
  删除易忘词库(环境);
  EXPECT_EQ(控件.text(标签_易忘词), "已从易忘词库删除");
  上一个(环境);
  下一个(环境);
  EXPECT_EQ(控件.text(标签_易忘词), "");
}

TEST_F(易忘标记测试, NoDrillSendsNothing) {
  // A default 程序状态 has no drill rows, so both handlers return before building or executing a
  // statement.
  状态 = 程序状态{};
  数据源.log.clear();
  加入易忘词库(环境);
  删除易忘词库(环境);
  EXPECT_TRUE(数据源.log.empty());
  EXPECT_TRUE(控件.writes.empty());
}

}  // namespace
}  // namespace velumin
