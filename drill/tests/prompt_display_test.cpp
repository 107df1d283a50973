// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/prompt_display.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/control_names.h"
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

词条 词(Text 假名, Text 日文, Text 中文, Text 易忘 = "") {
  return {"57", "3", std::move(假名), std::move(日文), "名", std::move(中文), "单词", std::move(易忘)};
}

// The tick at which the mixed draw gives k, found through the random functions themselves.
std::uint32_t 给出(std::int32_t k) {
  for (std::uint32_t 刻 = 0; 刻 < 1000; ++刻) {
    ResetRandomForTesting();
    SetTickSourceForTesting([刻] { return 刻; });
    ReseedFromClock();
    if (RandomInRange(1, 3) == k) return 刻;
  }
  ADD_FAILURE() << "no tick gives " << k;
  return 0;
}

class 显示单词测试 : public ::testing::Test {
 protected:
  void TearDown() override {
    SetTickSourceForTesting({});
    ResetRandomForTesting();
  }
  // Runs 显示单词 on a one-row drill; for the mixed type k picks the draw.
  std::vector<Text> 显示(const char* 单选框, const 词条& 行, std::int32_t k = 0) {
    控件.select(单选框);
    控件.writes.clear();
    状态.背默词表 = {词("x", "x", "x"), 行};
    if (k) {
      const std::uint32_t 刻 = 给出(k);
      ResetRandomForTesting();
      SetTickSourceForTesting([刻] { return 刻; });
    }
    显示单词(环境, 2);
    return 控件.writes;
  }

  FakeControls 控件;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, 数据源, 消息框};
};

// Every row of the display table: mark cleared first, then caption, then prompt.
TEST_F(显示单词测试, DisplayTable) {
  struct 情形 {
    const char* 名;
    const char* 单选框;
    std::int32_t k;
    词条 行;
    Text 标题, 提示;
  };
  const 情形 情形们[] = {
      {"japanese", 单选框_显示日文, 0, 词("かな", "仮名", "假名"), "日文", "仮名"},
      {"japanese, no written form", 单选框_显示日文, 0, 词("かな", "", "假名"), "假名", "かな"},
      {"japanese, nothing", 单选框_显示日文, 0, 词("", "", "假名"), "假名", ""},
      {"kana", 单选框_显示假名, 0, 词("かな", "仮名", "假名"), "假名", "かな"},
      {"kana, empty: no fallback", 单选框_显示假名, 0, 词("", "仮名", "假名"), "假名", ""},
      {"chinese", 单选框_显示中文, 0, 词("かな", "仮名", "假名"), "中文", "假名"},
      {"chinese, none", 单选框_显示中文, 0, 词("かな", "仮名", ""), "中文", ">>>>无中文翻译<<<<"},
      {"mixed 1", 单选框_混合, 1, 词("かな", "仮名", "假名"), "日文", "仮名"},
      {"mixed 1, no written form", 单选框_混合, 1, 词("かな", "", "假名"), "假名", "かな"},
      {"mixed 2", 单选框_混合, 2, 词("かな", "仮名", "假名"), "假名", "かな"},
      {"mixed 3", 单选框_混合, 3, 词("かな", "仮名", "假名"), "中文", "假名"},
      {"mixed 3, no chinese: kana", 单选框_混合, 3, 词("かな", "仮名", ""), "中文", "かな"},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.名);
    const std::vector<Text> 期望 = {"text 标签_易忘词=", "text 标签_显示类型=" + 例.标题,
                                    "text 编辑框_显示=" + 例.提示};
    EXPECT_EQ(显示(例.单选框, 例.行, 例.k), 期望);
  }
}

// The window keeps one display radio button checked: the one clicked last decides the next word's
// display, whichever was checked before it.
TEST_F(显示单词测试, LastClickedDisplayDecides) {
  状态.背默词表 = {词("かな", "仮名", "假名")};
  const struct {
    const char* 单选框;
    const char* 标题;
  } 点击们[] = {
      {单选框_显示假名, "假名"}, {单选框_显示中文, "中文"}, {单选框_显示日文, "日文"},
      {单选框_显示假名, "假名"}, {单选框_显示日文, "日文"}, {单选框_显示中文, "中文"},
  };
  for (const auto& 点 : 点击们) {
    SCOPED_TRACE(点.单选框);
    控件.select(点.单选框);
    显示单词(环境, 1);
    EXPECT_EQ(控件.text(标签_显示类型), 点.标题);
  }
}

// The mark needs field 8 to be exactly "1".
TEST_F(显示单词测试, ForgottenWordsMark) {
  const std::pair<Text, bool> 情形们[] = {{"1", true},    {" 1", false}, {"1 ", false},
                                          {"1.0", false}, {"", false},   {"2", false}};
  for (const auto& [字段, 有标记] : 情形们) {
    SCOPED_TRACE("[" + 字段 + "]");
    控件.setText(标签_易忘词, "已加入易忘词库");  // left from the previous word
    const auto 写 = 显示(单选框_显示假名, 词("かな", "", "", 字段));
    std::vector<Text> 期望 = {"text 标签_易忘词=", "text 标签_显示类型=假名", "text 编辑框_显示=かな"};
    if (有标记) 期望.push_back("text 标签_易忘词=已加入易忘词库");
    EXPECT_EQ(写, 期望);
    EXPECT_EQ(控件.text(标签_易忘词), 有标记 ? "已加入易忘词库" : "");
  }
}

// Each display in the mixed type draws again, reseeding each time.
TEST_F(显示单词测试, MixedDrawsAfreshEachCall) {
  ResetRandomForTesting();
  SetTickSourceForTesting([] { return 77u; });
  状态.背默词表 = {词("かな", "仮名", "假名")};
  std::map<Text, int> 标题们;
  std::set<std::uint32_t> 种子们;
  for (int i = 0; i < 60; ++i) {
    显示单词(环境, 1);
    种子们.insert(LastSeedForTesting());
    ++标题们[控件.text(标签_显示类型)];
  }
  EXPECT_EQ(种子们.size(), 60u);
  EXPECT_EQ(标题们.size(), 3u);  // with a fixed tick, only the reseed offset varies the draws
}

}  // namespace
}  // namespace velumin
