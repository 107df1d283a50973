// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Names the screen reader announces, where they are computed rather than copied from the table:
// captions as one phrase, and the labels that start empty. (The whole tree is listed over AT-SPI
// by the end-to-end test.)
#include "app/accessible_names.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>

#include "app/main_window.h"
#include "core/encoding.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

TEST(SpokenCaption, MnemonicsDroppedAndLinesJoined) {
  struct {
    const char* caption;
    const char* spoken;
  } cases[] = {{"上一个\n（&←）", "上一个（←）"},
               {"选词库\n", "选词库"},
               {"显示全部\r\n（&空格）", "显示全部（空格）"},
               {"A && B", "A & B"},
               {"尾&", "尾&"},
               {"背默", "背默"}};
  for (const auto& c : cases)
    EXPECT_EQ(SpokenCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.spoken)) << c.caption;
}

TEST(AccessibleNames, LabelsThatStartEmptyAreNamedUntilWritten) {
  程序状态 state;
  testing::ScriptedDataSource source;
  testing::RecordingMessageBoxes boxes;
  MainWindow window{state, source, boxes};
  auto spoken = [&](const char* name) {
    auto* w = window.findChild<QWidget*>(QString::fromUtf8(name));
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
  };
  EXPECT_EQ(spoken("标签_背默进度"), QStringLiteral("背默进度"));
  window.controls().setText(Utf8ToText("标签_背默进度"), Utf8ToText("3/10"));
  EXPECT_EQ(spoken("标签_背默进度"), QStringLiteral("3/10"));
  window.controls().setText(Utf8ToText("标签_背默进度"), Utf8ToText(""));
  EXPECT_EQ(spoken("标签_背默进度"), QStringLiteral("背默进度"));
  EXPECT_EQ(spoken("按钮_删除易忘词库"), QStringLiteral("删除易忘词库（↓）"));
  EXPECT_EQ(spoken("编辑框_显示"), QStringLiteral("题目"));
}

}  // namespace
}  // namespace velumin
