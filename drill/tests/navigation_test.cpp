// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/navigation.h"

#include <gtest/gtest.h>

#include "core/control_names.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

using namespace velumin::控件;
using testing::FakeControls;
using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;

词条 词(int 行) {
  const Text s = std::to_string(行);
  return {s, "3", "かな" + s, "日" + s, "名", "中文" + s, "单词", ""};
}

class 导航测试 : public ::testing::Test {
 protected:
  void 造背默(int n, int 位置) {
    状态.背默词表.clear();
    for (int i = 1; i <= n; ++i) 状态.背默词表.push_back(词(i));
    状态.当前位置 = 位置;
    控件.select(单选框_显示假名);  // the kana display: the prompt names the row without random draws
    控件.setText(编辑框_显示全部, "\r\n old entry\r\n");
    控件.writes.clear();
  }

  FakeControls 控件;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, 数据源, 消息框};
};

// The ring: each step shows the new row, empties the revealed entry and rewrites the progress,
// in that order, also when a one-word drill comes back to the same row.
TEST_F(导航测试, StepsRunInARing) {
  struct 情形 {
    int n, 从;
    void (*步)(处理环境&);
    int 到;
  };
  const 情形 情形们[] = {
      {1, 1, 下一个, 1},   {1, 1, 上一个, 1},                                            //
      {2, 1, 下一个, 2},   {2, 2, 下一个, 1},   {2, 1, 上一个, 2},   {2, 2, 上一个, 1},  //
      {10, 1, 下一个, 2},  {10, 9, 下一个, 10}, {10, 10, 下一个, 1},                     //
      {10, 1, 上一个, 10}, {10, 10, 上一个, 9}, {10, 5, 上一个, 4},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(std::to_string(例.n) + " words, from " + std::to_string(例.从) +
                 (例.步 == 下一个 ? " forward" : " back"));
    造背默(例.n, 例.从);
    例.步(环境);
    EXPECT_EQ(状态.当前位置, 例.到);
    const Text 到 = std::to_string(例.到);
    const std::vector<Text> 期望 = {
        "text 标签_易忘词=",
        "text 标签_显示类型=假名",
        "text 编辑框_显示=かな" + 到,
        "text 编辑框_显示全部=",
        "text 标签_背默进度=" + 到 + "/" + std::to_string(例.n),
    };
    EXPECT_EQ(控件.writes, 期望);
  }
}

// Walking the whole ring both ways visits every row once and comes home.
TEST_F(导航测试, FullCircleBothWays) {
  造背默(7, 1);
  for (int i = 2; i <= 8; ++i) {
    下一个(环境);
    EXPECT_EQ(控件.text(标签_背默进度), std::to_string((i - 1) % 7 + 1) + "/7");
  }
  for (int i = 0; i < 7; ++i) 上一个(环境);
  EXPECT_EQ(状态.当前位置, 1);
  EXPECT_EQ(控件.text(标签_背默进度), "1/7");
}

TEST_F(导航测试, RevealWritesTheEntryLineByLine) {
  struct 情形 {
    const char* 名;
    词条 行;
    Text 全部;
  };
  const 情形 情形们[] = {
      {"worked example",
       {"57", "3", "さくら", "桜", "名", "樱花", "单词", ""},
       "\r\n 假名：さくら\r\n 日文：桜\r\n 词性：[名]\r\n 中文：樱花\r\n"},
      {"empty fields keep their labels and brackets",
       {"57", "3", "", "", "", "", "", ""},
       "\r\n 假名：\r\n 日文：\r\n 词性：[]\r\n 中文：\r\n"},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.名);
    造背默(3, 2);
    状态.背默词表[1] = 例.行;
    显示全部(环境);
    EXPECT_EQ(控件.text(编辑框_显示全部), 例.全部);
    // a line break first, then one line more with each write: the box is read back each time
    ASSERT_EQ(控件.writes.size(), 5u);
    EXPECT_EQ(控件.writes[0], "text 编辑框_显示全部=\r\n");
    EXPECT_EQ(控件.writes[1].rfind("text 编辑框_显示全部=\r\n 假名：", 0), 0u);
    EXPECT_EQ(控件.writes[4], "text 编辑框_显示全部=" + 例.全部);
    EXPECT_EQ(状态.当前位置, 2);
  }
}

TEST_F(导航测试, RevealTwiceShowsOneCopy) {
  造背默(3, 3);
  显示全部(环境);
  const Text 一次 = 控件.text(编辑框_显示全部);
  显示全部(环境);
  EXPECT_EQ(控件.text(编辑框_显示全部), 一次);
  EXPECT_EQ(一次, "\r\n 假名：かな3\r\n 日文：日3\r\n 词性：[名]\r\n 中文：中文3\r\n");
}

// Without a drill, the handlers have nothing to act on and touch nothing.
TEST_F(导航测试, NoDrillNoEffect) {
  for (auto 处理 : {下一个, 上一个, 显示全部}) {
    状态 = 程序状态{};
    控件.writes.clear();
    处理(环境);
    EXPECT_TRUE(控件.writes.empty());
    EXPECT_EQ(状态.当前位置, 0);
  }
}

}  // namespace
}  // namespace velumin
