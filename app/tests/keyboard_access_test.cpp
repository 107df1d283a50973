// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window from the keyboard alone, offscreen: Tab reaches every control in the catalogue's order,
// each radio button included, and Return or keypad Enter acts on the focused control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "app/main_window.h"
#include "core/control_catalogue.h"
#include "core/encoding.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

struct KeyboardAccessTest : ::testing::Test {
  程序状态 state;
  testing::ScriptedDataSource source;
  testing::RecordingMessageBoxes boxes;
  MainWindow window{state, source, boxes};

  void SetUp() override {
    source.OpenWorkbook("DBQ=x");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  template <class W = QWidget>
  W* get(const char* name) {
    W* w = window.findChild<W*>(QString::fromUtf8(name));
    if (!w) ADD_FAILURE() << "no widget " << name;
    return w;
  }
  QString focused() const {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  }
  // The names Tab (or Shift+Tab) visits from the focused control until it comes back.
  QStringList walk(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString start = focused();
    QStringList seen{start};
    for (int i = 0; i < 60; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
      if (focused() == start) return seen;
      seen << focused();
    }
    ADD_FAILURE() << "Tab never came back to " << start.toStdString();
    return seen;
  }
  void press(const char* name, Qt::Key key = Qt::Key_Return,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = get(name);
    w->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), QString::fromUtf8(name));
    QTest::keyClick(w, key, modifiers);
  }
  bool checked(const char* name) { return get<QAbstractButton>(name)->isChecked(); }
};

TEST_F(KeyboardAccessTest, TabReachesEveryEnabledControlInCatalogueOrder) {
  QStringList expected;
  for (const ControlEntry& e : ControlCatalogue()) {
    const bool stop = e.kind == ControlKind::Button || e.kind == ControlKind::Radio ||
                      e.kind == ControlKind::Check || e.kind == ControlKind::Line ||
                      e.kind == ControlKind::Lesson || e.kind == ControlKind::Multi;
    if (stop && !e.disabled) expected << QString::fromUtf8(e.name);
  }
  ASSERT_EQ(focused(), expected.front());
  EXPECT_EQ(walk(), expected);
  // backwards the same stops, reversed; and again after another radio button was chosen
  QStringList back = walk(Qt::ShiftModifier);
  std::reverse(back.begin() + 1, back.end());
  EXPECT_EQ(back, expected);
  press("单选框_易忘词库");
  get("按钮_选词库")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(walk(), expected);
}

TEST_F(KeyboardAccessTest, ReturnAndEnterChooseToggleAndPress) {
  // a radio button is chosen, its group's others cleared, and its click handler runs
  press("单选框_自选课文词库");
  EXPECT_TRUE(checked("单选框_自选课文词库"));
  EXPECT_FALSE(checked("单选框_新标准日本语初级全部"));
  EXPECT_TRUE(get("编辑框_课文起")->isEnabled());
  press("单选框_易忘词库", Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(checked("单选框_易忘词库"));
  EXPECT_FALSE(checked("单选框_自选课文词库"));
  EXPECT_FALSE(get("编辑框_课文起")->isEnabled());
  // Return on the chosen one keeps it chosen
  press("单选框_易忘词库");
  EXPECT_TRUE(checked("单选框_易忘词库"));

  // a check box toggles, both ways
  press("选择框_单词");
  EXPECT_FALSE(checked("选择框_单词"));
  press("选择框_单词", Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(checked("选择框_单词"));

  // a button is pressed: building a drill before choosing a library asks for one
  press("按钮_背默");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, Utf8ToText("请先选择词库。"));
}

TEST_F(KeyboardAccessTest, ReturnWithModifiersOrElsewhereDoesNothing) {
  press("选择框_短语", Qt::Key_Return, Qt::ControlModifier);
  press("选择框_短语", Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(checked("选择框_短语"));
  press("单选框_随机抽取", Qt::Key_Return, Qt::AltModifier);
  EXPECT_FALSE(checked("单选框_随机抽取"));
  // on the prompt box Return neither presses a button nor changes a choice
  press("编辑框_显示");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(checked("单选框_新标准日本语初级全部"));
  EXPECT_TRUE(window.isVisible());
}

// A focused push button shows a ring in the highlight colour along its edge; an unfocused one none.
TEST_F(KeyboardAccessTest, FocusedButtonShowsARing) {
  auto* button = get("按钮_背默");
  const QColor highlight = button->palette().color(QPalette::Highlight);
  auto ringPixels = [&] {
    const QImage image = button->grab().toImage();
    int near = 0;
    for (int y = 4; y < image.height() - 4; ++y) {
      const QColor c = image.pixelColor(1, y);
      near += std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                  std::abs(c.blue() - highlight.blue()) <
              60;
    }
    return near;
  };
  get("按钮_选词库")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(ringPixels(), 0);
  button->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(ringPixels(), button->height() - 8);
}

}  // namespace
}  // namespace velumin
