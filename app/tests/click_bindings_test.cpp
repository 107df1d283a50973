// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/click_bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/control_catalogue.h"
#include "core/control_names.h"
#include "core/encoding.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

using namespace velumin::控件;

// Every button and the radio buttons of the library and the order are bound, once each; the
// display-type radio buttons, the check boxes and everything else are only read.
TEST(ClickBindings, BindEveryButtonAndTheLibraryAndOrderRadioButtonsOnce) {
  std::set<Text> expected;
  for (const ControlEntry& e : ControlCatalogue()) {
    const Text container = e.container ? Utf8ToText(e.container) : Text();
    const bool libraryOrOrder = container == 分组框1 || container == 分组框4;
    if (e.kind == ControlKind::Button || (e.kind == ControlKind::Radio && libraryOrOrder))
      expected.insert(Utf8ToText(e.name));
  }
  std::multiset<Text> bound;
  for (const ClickBinding& b : ClickBindings()) {
    bound.insert(b.control);
    EXPECT_NE(b.handler, nullptr) << b.control;
  }
  EXPECT_EQ(std::set<Text>(bound.begin(), bound.end()), expected);
  EXPECT_EQ(bound.size(), expected.size()) << "a control is bound twice";
}

// Each radio button runs its own handler: the boxes it enables or disables.
TEST(ClickBindings, RadioButtonsRunTheirOwnHandlers) {
  const std::map<Text, std::map<Text, int>> effects = {
      {单选框_新标准日本语初级全部, {{编辑框_课文起, 1}, {编辑框_课文止, 1}}},
      {单选框_新标准日本语初级上册, {{编辑框_课文起, 1}, {编辑框_课文止, 1}}},
      {单选框_新标准日本语初级下册, {{编辑框_课文起, 1}, {编辑框_课文止, 1}}},
      {单选框_易忘词库, {{编辑框_课文起, 1}, {编辑框_课文止, 1}}},
      {单选框_自选课文词库, {{编辑框_课文起, 0}, {编辑框_课文止, 0}}},
      {单选框_顺序背默, {{编辑框_随机背默抽取数, 1}}},
      {单选框_随机抽取, {{编辑框_随机背默抽取数, 0}}},
  };
  int seen = 0;
  for (const ClickBinding& b : ClickBindings()) {
    const auto it = effects.find(b.control);
    if (it == effects.end()) continue;
    ++seen;
    程序状态 state;
    testing::FakeControls controls;
    testing::ScriptedDataSource source;
    testing::RecordingMessageBoxes boxes;
    处理环境 environment{state, controls, source, boxes};
    // start from the opposite of what the handler writes, so a missing write shows
    for (const auto& [box, value] : it->second) controls.setDisabled(box, 1 - value);
    controls.writes.clear();
    b.handler(environment);
    std::map<Text, int> written;
    for (const auto& [box, value] : it->second) written[box] = controls.disabled(box);
    EXPECT_EQ(written, it->second) << b.control;
    EXPECT_EQ(controls.writes.size(), it->second.size()) << b.control;
  }
  EXPECT_EQ(seen, 7);
}

}  // namespace
}  // namespace velumin
