// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The drill buttons and the five drill keys in the real window, offscreen (where the keys are held by
// the application's key filter): the keys act only while the window is active and never reach a
// control while held.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include "app/main_window.h"
#include "core/encoding.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;

Text T(const char* utf8) { return Utf8ToText(utf8); }

struct DrillKeysTest : ::testing::Test {
  程序状态 state;
  ScriptedDataSource source;
  RecordingMessageBoxes boxes;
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
  QString text(const char* name) { return QString::fromUtf8(TextToUtf8(window.controls().text(T(name)))); }
  // A drill of three words at row 1, as building one leaves the window (kana display).
  void buildDrill() {
    for (int i = 1; i <= 3; ++i) {
      const std::string s = std::to_string(i);
      state.背默词表.push_back({s, "1", T("かな") + s, T("日") + s, T("名"), T("中") + s, T("单词"), ""});
      state.背默序号.push_back(i);
    }
    state.当前位置 = 1;
    QTest::mouseClick(get<QAbstractButton>("单选框_显示假名"), Qt::LeftButton, {}, QPoint(8, 12));
    for (const char* b :
         {"按钮_下一个", "按钮_上一个", "按钮_显示全部", "按钮_删除易忘词库", "按钮_加入易忘词库"})
      window.controls().setDisabled(T(b), 0);
  }
};

TEST_F(DrillKeysTest, ButtonsStepRevealAndMark) {
  buildDrill();
  source.answerExecute(T("update [sheet1$] set 易忘词库 = 1 where 序号 = 2"), true);
  QTest::mouseClick(get<QAbstractButton>("按钮_下一个"), Qt::LeftButton);
  EXPECT_EQ(text("标签_背默进度"), "2/3");
  EXPECT_EQ(text("编辑框_显示"), "かな2");
  QTest::mouseClick(get<QAbstractButton>("按钮_显示全部"), Qt::LeftButton);
  EXPECT_EQ(text("编辑框_显示全部"), "\r\n 假名：かな2\r\n 日文：日2\r\n 词性：[名]\r\n 中文：中2\r\n");
  // the box shows the CR LF line breaks as lines
  EXPECT_EQ(get<QTextEdit>("编辑框_显示全部")->document()->blockCount(), 6);
  QTest::mouseClick(get<QAbstractButton>("按钮_加入易忘词库"), Qt::LeftButton);
  EXPECT_EQ(text("标签_易忘词"), "已加入易忘词库");
  QTest::mouseClick(get<QAbstractButton>("按钮_上一个"), Qt::LeftButton);
  EXPECT_EQ(text("标签_背默进度"), "1/3");
  EXPECT_EQ(text("编辑框_显示全部"), "");
}

// Before a drill the keys are held but do nothing: Space presses no button, arrows move no radio.
TEST_F(DrillKeysTest, BeforeADrillKeysDoNothing) {
  auto* build = get<QAbstractButton>("按钮_背默");
  build->setFocus();
  QTest::keyClick(build, Qt::Key_Space);
  EXPECT_TRUE(boxes.boxes.empty()) << "按钮_背默 was pressed";
  auto* radio = get<QRadioButton>("单选框_混合");
  radio->setFocus();
  QTest::keyClick(radio, Qt::Key_Left);
  QTest::keyClick(radio, Qt::Key_Up);
  EXPECT_TRUE(radio->isChecked());
}

TEST_F(DrillKeysTest, KeysActWhateverHasTheFocus) {
  buildDrill();
  QTest::mouseClick(get<QAbstractButton>("单选框_随机抽取"), Qt::LeftButton, {}, QPoint(8, 12));
  auto* draw = get<QLineEdit>("编辑框_随机背默抽取数");
  draw->setFocus();
  draw->setCursorPosition(1);
  QTest::keyClick(draw, Qt::Key_Space);
  QTest::keyClick(draw, Qt::Key_Right);
  QTest::keyClick(draw, Qt::Key_Right);
  EXPECT_EQ(draw->text(), "10") << "no space typed";
  EXPECT_EQ(draw->cursorPosition(), 1) << "no caret moved";
  EXPECT_EQ(text("标签_背默进度"), "3/3");
  EXPECT_EQ(text("编辑框_显示全部"), "") << "the second step emptied the entry the Space revealed";
  QTest::keyClick(draw, Qt::Key_Right);  // the ring
  EXPECT_EQ(text("标签_背默进度"), "1/3");
  QTest::keyClick(draw, Qt::Key_Left);
  EXPECT_EQ(text("标签_背默进度"), "3/3");
  // with a modifier the key is an ordinary key of the focused control
  QTest::keyClick(draw, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(text("标签_背默进度"), "3/3");
  EXPECT_EQ(draw->selectedText(), "1");
}

// Another window active: the keys are released and work there; back here, new identifiers act.
TEST_F(DrillKeysTest, ReleasedWhileAnotherWindowIsActive) {
  buildDrill();
  const auto first = state.热键标识;
  EXPECT_NE(first[0], 0);
  QLineEdit other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QTest::keyClicks(&other, "ab");
  QTest::keyClick(&other, Qt::Key_Left);
  QTest::keyClick(&other, Qt::Key_Space);
  EXPECT_EQ(other.text(), "a b");
  EXPECT_EQ(text("标签_背默进度"), "") << "the drill did not move";
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(state.热键标识[0], first[4] + 1);
  QTest::keyClick(get<QWidget>("按钮_背默"), Qt::Key_Right);
  EXPECT_EQ(text("标签_背默进度"), "2/3");
}

}  // namespace
}  // namespace velumin
