// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/radio_handlers.h"

#include <gtest/gtest.h>

#include <map>

#include "core/control_names.h"
#include "testing/fake_controls.h"

namespace velumin {
namespace {

using testing::FakeControls;

// Each case names a handler and the exact writes, in order, that it must record on the fake
// controls.
TEST(RadioHandlers, EachWritesOnlyItsBoxesInOrder) {
  struct 例 {
    const char* 名字;
    void (*处理)(Controls&);
    std::vector<Text> 写入;
  };
  const Text 起 = 控件::编辑框_课文起, 止 = 控件::编辑框_课文止, 抽 = 控件::编辑框_随机背默抽取数;
  const 例 例子[] = {
      {"全部", 单选框_新标准日本语初级全部_被单击, {"disabled " + 起 + "=1", "disabled " + 止 + "=1"}},
      {"上册", 单选框_新标准日本语初级上册_被单击, {"disabled " + 起 + "=1", "disabled " + 止 + "=1"}},
      {"下册", 单选框_新标准日本语初级下册_被单击, {"disabled " + 起 + "=1", "disabled " + 止 + "=1"}},
      {"易忘", 单选框_易忘词库_被单击, {"disabled " + 起 + "=1", "disabled " + 止 + "=1"}},
      {"自选", 单选框_自选课文词库_被单击, {"disabled " + 起 + "=0", "disabled " + 止 + "=0"}},
      {"顺序", 单选框_顺序背默_被单击, {"disabled " + 抽 + "=1"}},
      {"随机", 单选框_随机抽取_被单击, {"disabled " + 抽 + "=0"}},
  };
  // From either state of the boxes: a handler sets its boxes, it does not toggle them, and leaves
  // the other boxes, the texts and the label 至 as they were.
  for (const auto& e : 例子) {
    // Running from both start states catches a handler that toggles instead of setting, since it
    // would fail one of them.
    for (int 起初 : {0, 1}) {
      SCOPED_TRACE(起初);
      FakeControls 控件组;
      for (const Text& 框 : {起, 止, 抽}) 控件组.setDisabled(框, 起初);
      控件组.setText(起, "5");
      // Clears the writes made during set-up so only the handler's own writes are compared.
      控件组.writes.clear();
      e.处理(控件组);
      EXPECT_EQ(控件组.writes, e.写入) << e.名字;
      std::map<Text, int> 期望{{起, 起初}, {止, 起初}, {抽, 起初}};
      // Strips the 9-character "disabled " prefix and the 2-character "=N" suffix to get the box
      // name, e.g. "disabled X=1" gives X with 1, which overrides that box's start state.
      for (const Text& w : e.写入) 期望[w.substr(9, w.size() - 11)] = w.back() - '0';
      for (const auto& [框, 值] : 期望) EXPECT_EQ(控件组.disabled(框), 值) << e.名字 << " " << 框;
      EXPECT_EQ(控件组.text(起), "5");
      EXPECT_EQ(控件组.disabled(控件::标签1), 1) << e.名字;
    }
  }
}

TEST(RadioHandlers, RepeatedAndMixedClicks) {
  FakeControls 控件组;
  单选框_自选课文词库_被单击(控件组);
  // A second click must not toggle the range boxes back.
  单选框_自选课文词库_被单击(控件组);
  EXPECT_EQ(控件组.disabled(控件::编辑框_课文起), 0);
  EXPECT_EQ(控件组.disabled(控件::编辑框_课文止), 0);
  单选框_随机抽取_被单击(控件组);
  // 易忘 disables the lesson range but leaves the count box as 随机 set it.
  单选框_易忘词库_被单击(控件组);
  EXPECT_EQ(控件组.disabled(控件::编辑框_课文起), 1);
  EXPECT_EQ(控件组.disabled(控件::编辑框_随机背默抽取数), 0);
  // No handler writes the count box's text.
  EXPECT_EQ(控件组.text(控件::编辑框_随机背默抽取数), "10");
}

}  // namespace
}  // namespace velumin
