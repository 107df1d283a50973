// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/hotkey_dispatch.h"

#include <gtest/gtest.h>

#include <set>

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

constexpr NativeHandle 窗口 = 0x1000, 标签4句柄 = 0x2000;

// A platform whose grabs succeed unless the key is taken by "another program".
class 假服务 : public HotkeyService {
 public:
  std::set<int> 被占;
  std::vector<std::string> 记录;
  bool 按(int 键, int 修饰 = 0) { return pressed(修饰, 键); }

 protected:
  bool grab(NativeHandle w, int m, int k) override {
    记录.push_back("grab " + std::to_string(w) + " " + std::to_string(m) + " " + std::to_string(k));
    return 被占.count(k) == 0;
  }
  void ungrab(NativeHandle, int, int k) override { 记录.push_back("ungrab " + std::to_string(k)); }
};

class 热键测试 : public ::testing::Test {
 protected:
  void SetUp() override {
    数据源.OpenWorkbook("DBQ=x");
    数据源.answerExecute("update [sheet1$] set 易忘词库 = 1 where 序号 = 2", true);
    数据源.answerExecute("update [sheet1$] set 易忘词库 = '' where 序号 = 2", true);
    控件.select(单选框_显示假名);
    服务.setFeedback([this](NativeHandle 目标, std::int32_t 标识, std::int32_t 参数) {
      反馈.push_back({目标, 标识, 参数});
      热键分发(环境, 标识, 参数);
    });
  }
  // A drill of three words on row 2, with its buttons enabled as the build leaves them.
  void 造背默() {
    for (int i = 1; i <= 3; ++i) {
      const Text s = std::to_string(i);
      状态.背默词表.push_back({s, "1", "かな" + s, "日" + s, "名", "中" + s, "单词", ""});
      状态.背默序号.push_back(i);
    }
    状态.当前位置 = 2;
    for (const char* 按钮 : {按钮_下一个, 按钮_上一个, 按钮_显示全部, 按钮_删除易忘词库, 按钮_加入易忘词库})
      控件.setDisabled(按钮, 0);
  }

  struct 反馈事件 {
    NativeHandle 目标;
    std::int32_t 标识, 参数;
  };
  假服务 服务;
  std::vector<反馈事件> 反馈;
  FakeControls 控件;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, 数据源, 消息框};
};

using 标识组 = std::array<std::int32_t, 5>;

TEST_F(热键测试, RegistrationOrderAndIdentifiers) {
  注册热键(环境, 服务, 窗口, 标签4句柄);
  EXPECT_EQ(状态.热键标识, (标识组{33001, 33002, 33003, 33004, 33005}));
  EXPECT_EQ(服务.记录, (std::vector<std::string>{"grab 4096 0 37", "grab 4096 0 39", "grab 4096 0 38",
                                                 "grab 4096 0 40", "grab 4096 0 32"}));
  释放热键(环境, 服务, 窗口);
  for (std::int32_t 标识 : 状态.热键标识) EXPECT_FALSE(服务.Holds(标识));
  EXPECT_EQ(状态.热键标识, (标识组{33001, 33002, 33003, 33004, 33005}));  // slots keep their values
  注册热键(环境, 服务, 窗口, 标签4句柄);
  EXPECT_EQ(状态.热键标识, (标识组{33006, 33007, 33008, 33009, 33010}));
}

// A key another program holds: its slot is 0, its identifier is used up, the others still work.
TEST_F(热键测试, TakenKeyLeavesItsSlotEmpty) {
  服务.被占 = {kVkSpace};
  注册热键(环境, 服务, 窗口, 标签4句柄);
  EXPECT_EQ(状态.热键标识, (标识组{33001, 33002, 33003, 33004, 0}));
  造背默();
  EXPECT_FALSE(服务.按(kVkSpace));
  EXPECT_TRUE(服务.按(kVkRight));
  EXPECT_EQ(状态.当前位置, 3);
  释放热键(环境, 服务, 窗口);  // releasing the 0 slot is refused without harm
  服务.被占.clear();
  注册热键(环境, 服务, 窗口, 标签4句柄);
  EXPECT_EQ(状态.热键标识, (标识组{33006, 33007, 33008, 33009, 33010}));
}

// Activated twice with no deactivation between: the held keys go first, so nothing leaks and the
// second set is whole.
TEST_F(热键测试, SecondActivationReleasesFirst) {
  注册热键(环境, 服务, 窗口, 标签4句柄);
  const 标识组 第一次 = 状态.热键标识;
  注册热键(环境, 服务, 窗口, 标签4句柄);
  EXPECT_EQ(状态.热键标识, (标识组{33006, 33007, 33008, 33009, 33010}));
  for (std::int32_t 标识 : 第一次) EXPECT_FALSE(服务.Holds(标识));
  for (std::int32_t 标识 : 状态.热键标识) EXPECT_TRUE(服务.Holds(标识));
}

// Each key acts as its button would; with modifiers it is no hotkey at all.
TEST_F(热键测试, KeysReachTheirHandlers) {
  注册热键(环境, 服务, 窗口, 标签4句柄);
  造背默();
  struct 情形 {
    int 键;
    std::int32_t 位置;
    Text 易忘, 全部;
  };
  const 情形 情形们[] = {
      {kVkRight, 3, "", ""},
      {kVkLeft, 2, "", ""},
      {kVkUp, 2, "已加入易忘词库", ""},
      {kVkDown, 2, "已从易忘词库删除", ""},
      {kVkSpace, 2, "已从易忘词库删除", "\r\n 假名：かな2\r\n 日文：日2\r\n 词性：[名]\r\n 中文：中2\r\n"},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.键);
    反馈.clear();
    EXPECT_TRUE(服务.按(例.键));
    ASSERT_EQ(反馈.size(), 1u);
    EXPECT_EQ(反馈[0].目标, 标签4句柄);
    EXPECT_EQ(反馈[0].参数, 0);
    EXPECT_EQ(状态.当前位置, 例.位置);
    EXPECT_EQ(控件.text(标签_易忘词), 例.易忘);
    EXPECT_EQ(控件.text(编辑框_显示全部), 例.全部);
  }
  for (int 修饰 : {kModShift, kModControl, kModAlt}) EXPECT_FALSE(服务.按(kVkRight, 修饰));
  EXPECT_EQ(状态.当前位置, 2);
}

// The dispatch itself: identifiers of the latest activation only; none of the five keys acts before
// a drill, nor while the drill buttons are disabled: the keys act under the buttons' condition.
TEST_F(热键测试, DispatchComparesTheSlots) {
  注册热键(环境, 服务, 窗口, 标签4句柄);
  释放热键(环境, 服务, 窗口);
  注册热键(环境, 服务, 窗口, 标签4句柄);  // 33006 .. 33010
  const auto 五键都按 = [&] {
    for (std::int32_t 标识 = 33006; 标识 <= 33010; ++标识) 热键分发(环境, 标识, 0);
  };
  控件.writes.clear();
  五键都按();  // before a drill, as the program starts: no words, the drill buttons disabled
  EXPECT_EQ(状态.当前位置, 0) << "before a drill nothing acts";
  EXPECT_TRUE(控件.writes.empty()) << "before a drill nothing acts";

  造背默();
  for (const char* 按钮 : {按钮_下一个, 按钮_上一个, 按钮_显示全部, 按钮_删除易忘词库, 按钮_加入易忘词库})
    控件.setDisabled(按钮, 1);
  控件.writes.clear();
  五键都按();
  EXPECT_EQ(状态.当前位置, 2) << "with the drill buttons disabled nothing acts";
  EXPECT_TRUE(控件.writes.empty()) << "with the drill buttons disabled nothing acts";
  EXPECT_TRUE(数据源.log.size() == 1) << "only the open call";
  for (const char* 按钮 : {按钮_下一个, 按钮_上一个, 按钮_显示全部, 按钮_删除易忘词库, 按钮_加入易忘词库})
    控件.setDisabled(按钮, 0);
  for (std::int32_t 旧或陌生 : {33002, 33011, 0, -1}) 热键分发(环境, 旧或陌生, 0);
  EXPECT_EQ(状态.当前位置, 2);
  EXPECT_TRUE(数据源.log.size() == 1) << "only the open call";
  热键分发(环境, 33007, 99);  // Right; the second argument does not matter
  EXPECT_EQ(状态.当前位置, 3);
  热键分发(环境, 33006, 0);  // Left
  EXPECT_EQ(状态.当前位置, 2);
}

// Up on a mark the workbook refuses opens a box. Every key that arrives while it is open (the held
// key's repeats, or any other) does nothing behind it; once it is closed the keys act again.
TEST_F(热键测试, KeysWhileABoxIsOpenDoNothing) {
  注册热键(环境, 服务, 窗口, 标签4句柄);
  造背默();
  数据源.refuseExecute("update [sheet1$] set 易忘词库 = 1 where 序号 = 2", "工作簿是只读的。");
  消息框.whileOpen = [&] {
    if (消息框.boxes.size() > 1) return;  // a second box is already the fault
    for (int 键 : {kVkUp, kVkUp, kVkRight, kVkLeft, kVkDown, kVkSpace}) 服务.按(键);
  };
  控件.writes.clear();
  数据源.log.clear();

  EXPECT_TRUE(服务.按(kVkUp));
  ASSERT_EQ(消息框.boxes.size(), 1u);
  EXPECT_EQ(消息框.boxes[0].text, "未能加入易忘词库：工作簿是只读的。");
  EXPECT_EQ(数据源.log, std::vector<Text>{"Execute update [sheet1$] set 易忘词库 = 1 where 序号 = 2"});
  EXPECT_EQ(状态.当前位置, 2);
  EXPECT_TRUE(控件.writes.empty());
  EXPECT_FALSE(消息框.showing());

  消息框.whileOpen = nullptr;
  EXPECT_TRUE(服务.按(kVkRight));
  EXPECT_EQ(状态.当前位置, 3);
}

TEST(热键服务, UnregisterRefusesWhatItDoesNotHold) {
  假服务 服务;
  const std::int32_t 标识 = 服务.Register(窗口, 标签4句柄, 0, kVkLeft);
  EXPECT_EQ(标识, 33001);
  EXPECT_FALSE(服务.Unregister(窗口, 0));
  EXPECT_FALSE(服务.Unregister(窗口 + 1, 标识));  // another window's
  EXPECT_EQ(服务.Register(窗口, 标签4句柄, 0, kVkLeft), 0) << "a held key cannot be held twice";
  EXPECT_TRUE(服务.Unregister(窗口, 标识));
  EXPECT_FALSE(服务.Unregister(窗口, 标识));
  EXPECT_EQ(服务.Register(窗口, 标签4句柄, 0, kVkLeft), 33003);
}

}  // namespace
}  // namespace velumin
