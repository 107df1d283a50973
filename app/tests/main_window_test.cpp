// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real window, offscreen: the catalogue as built, the lesson boxes through real key and mouse
// events, the radio handlers by clicking, Esc, and the message boxes.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/lesson_box_widget.h"
#include "app/qt_message_boxes.h"
#include "core/encoding.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;

// Converts a UTF-8 literal into the Text form that the controls and the logic exchange.
Text T(const char* utf8) { return Utf8ToText(utf8); }

// The window holds references to state, source and boxes; they are declared before it, so they are
// built first and destroyed after it.
struct WindowTest : ::testing::Test {
  程序状态 state;
  ScriptedDataSource source;
  RecordingMessageBoxes boxes;
  MainWindow window{state, source, boxes};

  // A missing widget records a non-fatal failure and yields null, so a caller that may meet one
  // asserts before using it.
  template <class W = QWidget>
  W* get(const char* name) {
    W* w = window.findChild<W*>(QString::fromUtf8(name));
    if (!w) ADD_FAILURE() << "no widget " << name;
    return w;
  }
  // A fatal assertion inside this helper ends only the helper, not the calling test; real key and
  // mouse events need the window shown and active.
  void showActive() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // A radio button wider than its caption is checked only by a click on its indicator.
  void clickRadio(const char* name) {
    QAbstractButton* b = get<QAbstractButton>(name);
    // x = 8 lands on the indicator at the left edge, half way down the button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
  }
  LessonBox* lesson(const char* name) { return get<LessonBox>(name); }
};

// One row of what the window should hold for a control as it opens; caption, disabled and checked
// are compared through the logic's view where they can be.
struct CatalogueEntry {
  const char* name;
  const char* className;
  const char* parent;
  QRect geometry;
  const char* caption;  // as the logic reads it: CR LF line breaks
  bool disabled;
  bool checked;
};

// These are the 37 widgets in catalogue order. TabFollowsTheCatalogue derives the expected focus
// chain from this order by skipping the group boxes and labels, so moving a row changes that test
// as well.
const CatalogueEntry kExpected[] = {
    {"分组框1", "QGroupBox", "Velumin", {7, 6, 176, 206}, "词库选择", false, false},
    {"分组框2", "QGroupBox", "Velumin", {199, 6, 432, 62}, "默写类型", false, false},
    {"分组框3", "QGroupBox", "Velumin", {199, 70, 432, 306}, "背默", false, false},
    {"分组框4", "QGroupBox", "Velumin", {7, 220, 176, 80}, "顺序选择", false, false},
    {"标签2", "QLabel", "Velumin", {15, 300, 89, 24}, "已选词库总数：", false, false},
    {"标签_已选数量", "QLabel", "Velumin", {112, 300, 63, 24}, "", false, false},
    {"按钮_选词库", "QPushButton", "Velumin", {8, 380, 80, 32}, "选词库\r\n", false, false},
    {"按钮_背默", "QPushButton", "Velumin", {96, 380, 80, 32}, "背默", false, false},
    {"按钮_上一个", "QPushButton", "Velumin", {199, 380, 80, 32}, "上一个\r\n（&←）", true, false},
    {"按钮_加入易忘词库",
     "QPushButton",
     "Velumin",
     {287, 380, 80, 32},
     "加入易忘词库\r\n（&↑）",
     true,
     false},
    {"按钮_显示全部", "QPushButton", "Velumin", {375, 380, 80, 32}, "显示全部\r\n（&空格）", true, false},
    {"按钮_删除易忘词库",
     "QPushButton",
     "Velumin",
     {463, 380, 80, 32},
     "删除易忘词库\r\n（&↓）",
     true,
     false},
    {"按钮_下一个", "QPushButton", "Velumin", {551, 380, 80, 32}, "下一个\r\n（&→）", true, false},
    {"单选框_新标准日本语初级全部",
     "QRadioButton",
     "分组框1",
     {16, 24, 144, 24},
     "新标准日本语初级全部",
     false,
     true},
    {"单选框_新标准日本语初级上册",
     "QRadioButton",
     "分组框1",
     {16, 48, 144, 24},
     "新标准日本语初级上册",
     false,
     false},
    {"单选框_新标准日本语初级下册",
     "QRadioButton",
     "分组框1",
     {16, 72, 144, 24},
     "新标准日本语初级下册",
     false,
     false},
    {"单选框_自选课文词库", "QRadioButton", "分组框1", {16, 96, 128, 24}, "自选课文词库", false, false},
    {"编辑框_课文起", "velumin::LessonBox", "分组框1", {33, 120, 20, 20}, "1", true, false},
    {"标签1", "QLabel", "分组框1", {78, 117, 15, 24}, "至", true, false},
    {"编辑框_课文止", "velumin::LessonBox", "分组框1", {99, 120, 20, 20}, "2", true, false},
    {"单选框_易忘词库", "QRadioButton", "分组框1", {16, 144, 80, 24}, "易忘词库", false, false},
    {"选择框_单词", "QCheckBox", "分组框1", {16, 168, 56, 24}, "单词", false, true},
    {"选择框_短语", "QCheckBox", "分组框1", {88, 168, 56, 24}, "短语", false, true},
    {"单选框_显示日文", "QRadioButton", "分组框2", {16, 24, 129, 24}, "显示日文（假名）", false, false},
    {"单选框_显示假名", "QRadioButton", "分组框2", {148, 24, 96, 24}, "显示假名", false, false},
    {"单选框_显示中文", "QRadioButton", "分组框2", {240, 24, 73, 24}, "显示中文", false, false},
    {"单选框_混合", "QRadioButton", "分组框2", {332, 24, 48, 24}, "混合", false, true},
    {"标签_显示类型", "QLabel", "分组框3", {16, 22, 80, 24}, "显示类型：", false, false},
    {"标签_易忘词", "QLabel", "分组框3", {145, 22, 96, 24}, "", false, false},
    {"标签3", "QLabel", "分组框3", {289, 22, 72, 24}, "背默进度：", false, false},
    {"标签_背默进度", "QLabel", "分组框3", {359, 22, 56, 24}, "", false, false},
    {"编辑框_显示", "QTextEdit", "分组框3", {16, 46, 400, 28}, "", false, false},
    {"标签4", "QLabel", "分组框3", {16, 78, 80, 24}, "显示全部：", false, false},
    {"编辑框_显示全部", "QTextEdit", "分组框3", {16, 102, 400, 192}, "", true, false},
    {"单选框_顺序背默", "QRadioButton", "分组框4", {16, 24, 72, 24}, "顺序背默", false, true},
    {"单选框_随机抽取", "QRadioButton", "分组框4", {16, 48, 72, 24}, "随机抽取", false, false},
    {"编辑框_随机背默抽取数", "QLineEdit", "分组框4", {96, 48, 64, 20}, "10", true, false},
};

TEST_F(WindowTest, EveryCatalogueControlAsTheWindowOpens) {
  showActive();
  Controls& controls = window.controls();
  int widgets = 0;
  for (const auto& e : kExpected) {
    SCOPED_TRACE(e.name);
    QWidget* w = get(e.name);
    ASSERT_NE(w, nullptr);
    ++widgets;
    EXPECT_STREQ(w->metaObject()->className(), e.className);
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(e.parent));
    EXPECT_EQ(w->geometry(), e.geometry);
    EXPECT_TRUE(w->isVisible());
    // Captions are read through the controls layer, so they come back in the logic's form with CR
    // LF.
    EXPECT_EQ(controls.text(T(e.name)), T(e.caption));
    // The controls layer reports disabled as the integer 1 or 0, not as a bool.
    EXPECT_EQ(controls.disabled(T(e.name)), e.disabled ? 1 : 0);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(b->isChecked(), e.checked);
    }
  }
  // This counts every row that found its widget; it must match the length of kExpected.
  EXPECT_EQ(widgets, 37);
  // the 38th entry is the hidden data-source component: no widget, but a name the logic may use
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("外部数据库1")), nullptr);
  EXPECT_EQ(controls.text(T("外部数据库1")), "");
  EXPECT_EQ(controls.disabled(T("外部数据库1")), 0);

  // caption bytes are GB18030: 背默 = B1 B3 C4 AC, "（&←）" = A3A8 26 A1FB A3A9
  EXPECT_EQ(controls.text(T("按钮_背默")), "\xB1\xB3\xC4\xAC");
  // substr(6) skips the three characters of 上一个, two bytes each, which leaves CR LF, the two-byte
  // brackets and arrow, and the ASCII ampersand.
  EXPECT_EQ(controls.text(T("按钮_上一个")).substr(6), "\r\n\xA3\xA8&\xA1\xFB\xA3\xA9");
  // Qt breaks button lines at LF and keeps the mnemonic
  EXPECT_EQ(get<QPushButton>("按钮_上一个")->text(), QStringLiteral("上一个\n（&←）"));
  // The ampersand before ← makes Alt+← the button's shortcut.
  EXPECT_EQ(get<QPushButton>("按钮_上一个")->shortcut(), QKeySequence(QStringLiteral("Alt+←")));
  // None of these buttons may carry either default flag.
  for (const char* b : {"按钮_选词库", "按钮_背默", "按钮_上一个"}) {
    EXPECT_FALSE(get<QPushButton>(b)->isDefault());
    EXPECT_FALSE(get<QPushButton>(b)->autoDefault());
  }
}

TEST_F(WindowTest, WindowFrameTitleIconAndFocus) {
  showActive();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Velumin"));
  EXPECT_EQ(window.frameGeometry().size(), QSize(648, 446));  // offscreen has no frame
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
  const QRect screen = window.screen()->availableGeometry();
  // A tolerance of one pixel allows for the halving of an odd difference between the screen and
  // the window.
  EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(window.frameGeometry().center().y() - screen.center().y()), 1);

  // The built-in icon at the sizes a desktop asks for, each a drawn card, not an empty image.
  for (const int size : {16, 24, 32, 48, 64}) {
    // Each requested size must come back at exactly that size.
    const QImage icon = window.windowIcon().pixmap(QSize(size, size)).toImage();
    EXPECT_EQ(icon.size(), QSize(size, size));
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) opaque += qAlpha(icon.pixel(x, y)) == 255;
    // More than a third of the pixels must be fully opaque; at 16 px that means over 85 of 256.
    EXPECT_GT(opaque, size * size / 3) << size;
  }

  // Focus starts on the first control of the catalogue.
  EXPECT_EQ(QApplication::focusWidget(), get("按钮_选词库"));
}

TEST_F(WindowTest, TabFollowsTheCatalogue) {
  // the focus chain holds every tab stop in catalogue order, disabled ones included
  std::vector<std::string> chain;
  QWidget* w = get("按钮_选词库");
  // Walks the chain once round from 按钮_选词库, keeping only widgets that take Tab focus and whose
  // top-level window is this one.
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && w->window() == &window)
      chain.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != get("按钮_选词库"));
  std::vector<std::string> expected;
  // The expected chain is every catalogue row except group boxes and labels, disabled rows
  // included.
  for (const auto& e : kExpected) {
    const std::string kind = e.className;
    if (kind != "QGroupBox" && kind != "QLabel") expected.push_back(e.name);
  }
  EXPECT_EQ(chain, expected);

  // real Tab presses skip disabled controls, and stop at every radio button
  showActive();
  clickRadio("单选框_自选课文词库");  // enables both lesson boxes
  get("按钮_选词库")->setFocus();
  // With the lesson boxes enabled, these are the eleven stops in order. The five drill buttons and
  // the disabled draw box are skipped, and each radio button is its own stop.
  for (const char* name :
       {"按钮_选词库", "按钮_背默", "单选框_新标准日本语初级全部", "单选框_新标准日本语初级上册",
        "单选框_新标准日本语初级下册", "单选框_自选课文词库", "编辑框_课文起", "编辑框_课文止",
        "单选框_易忘词库", "选择框_单词", "选择框_短语"}) {
    EXPECT_EQ(QApplication::focusWidget(), get(name))
        << name << " expected, got " << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

TEST_F(WindowTest, FontsColoursAndAlignments) {
  const int gui = window.font().pixelSize();
  // The GUI font is 12 px; the controls listed next inherit it.
  EXPECT_EQ(gui, 12);
  for (const char* name : {"分组框1", "标签2", "按钮_选词库", "单选框_混合", "选择框_单词", "编辑框_课文起"})
    EXPECT_EQ(get(name)->font().pixelSize(), gui) << name;
  const QFont draw = get("编辑框_随机背默抽取数")->font();
  // The draw-count box alone uses 16 px regular type.
  EXPECT_EQ(draw.pixelSize(), 16);
  EXPECT_EQ(draw.weight(), QFont::Normal);
  EXPECT_FALSE(draw.italic());
  for (const char* name : {"编辑框_显示", "编辑框_显示全部"}) {
    auto* box = get<QTextEdit>(name);
    // The prompt and reveal boxes start at 27 px.
    EXPECT_EQ(box->font().pixelSize(), 27) << name;
    EXPECT_EQ(box->font().weight(), QFont::Normal) << name;
    EXPECT_EQ(box->font().family(), window.font().family()) << name;  // language faces go to the runs
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      // The same green background and black text in the active, inactive and disabled groups keep
      // the disabled reveal box looking like the prompt box.
      EXPECT_EQ(box->palette().color(group, QPalette::Base), QColor(199, 237, 204)) << name;
      EXPECT_EQ(box->palette().color(group, QPalette::Text), QColor(Qt::black)) << name;
    }
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(box->lineWrapMode(), QTextEdit::WidgetWidth);
  }
  struct {
    const char* name;
    Qt::Alignment alignment;
  } labels[] = {{"标签2", Qt::AlignLeft},          {"标签_已选数量", Qt::AlignLeft},
                {"标签_易忘词", Qt::AlignHCenter}, {"标签3", Qt::AlignRight},
                {"标签_背默进度", Qt::AlignRight}, {"标签4", Qt::AlignLeft}};
  // Each label combines its horizontal alignment with vertical centring and never wraps.
  for (const auto& l : labels) {
    auto* label = get<QLabel>(l.name);
    EXPECT_EQ(label->alignment(), l.alignment | Qt::AlignVCenter) << l.name;
    EXPECT_FALSE(label->wordWrap());
  }
  // 标签1 is disabled yet draws its text in the active colour.
  EXPECT_EQ(get<QLabel>("标签1")->palette().color(QPalette::Disabled, QPalette::WindowText),
            get<QLabel>("标签1")->palette().color(QPalette::Active, QPalette::WindowText));
  // All three line edits centre their text.
  for (const char* name : {"编辑框_课文起", "编辑框_课文止", "编辑框_随机背默抽取数"})
    EXPECT_EQ(get<QLineEdit>(name)->alignment(), Qt::AlignCenter) << name;

  // Text written by the logic: CR LF becomes a line break, the box keeps its alignment.
  Controls& controls = window.controls();
  // CR LF written by the logic becomes one line break: plain text shows LF, each block is centred,
  // and reading back restores CR LF.
  controls.setText(T("编辑框_显示"), T("食べる\r\nたべる"));
  auto* prompt = get<QTextEdit>("编辑框_显示");
  EXPECT_EQ(prompt->toPlainText(), QStringLiteral("食べる\nたべる"));
  for (QTextBlock b = prompt->document()->begin(); b.isValid(); b = b.next()) {
    EXPECT_EQ(b.blockFormat().alignment(), Qt::AlignHCenter);
  }
  EXPECT_EQ(controls.text(T("编辑框_显示")), T("食べる\r\nたべる"));
  // Text that looks like markup reads back exactly, tags included.
  controls.setText(T("编辑框_显示全部"), T("<b>x</b>\r\n吃"));
  EXPECT_EQ(controls.text(T("编辑框_显示全部")), T("<b>x</b>\r\n吃"));
  // Every line shows whole: no ink on the box's outermost rows, and as many bands of ink as lines.
  showActive();
  // After pending events are processed, the viewport is grabbed and each pixel row is marked as
  // inked if any pixel differs from the background green.
  auto inkRows = [](QTextEdit* box) {
    QApplication::processEvents();
    const QImage drawn = box->viewport()->grab().toImage();
    std::vector<bool> rows;
    for (int y = 0; y < drawn.height(); ++y) {
      bool ink = false;
      for (int x = 0; x < drawn.width() && !ink; ++x) ink = drawn.pixelColor(x, y) != QColor(199, 237, 204);
      rows.push_back(ink);
    }
    return rows;
  };
  // Counts runs of inked rows, each started by an inked row whose previous row has no ink; rows
  // 0,1,1,0,1 give 2.
  auto bands = [](const std::vector<bool>& rows) {
    int n = 0;
    for (std::size_t y = 0; y < rows.size(); ++y) n += rows[y] && (y == 0 || !rows[y - 1]);
    return n;
  };
  // A blank top and bottom row shows that no line is clipped at an edge, and the band count shows
  // that every line is drawn.
  for (const char* text : {"学生", "食べる\r\nたべる"}) {
    controls.setText(T("编辑框_显示"), T(text));
    const std::vector<bool> rows = inkRows(prompt);
    EXPECT_FALSE(rows.front() || rows.back()) << text;
    EXPECT_EQ(bands(rows), text == std::string("学生") ? 1 : 2) << text;
  }
  auto* reveal = get<QTextEdit>("编辑框_显示全部");
  // All ten lines must show as ten separate bands in the 192 px high reveal box.
  controls.setText(T("编辑框_显示全部"), T("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10"));
  const std::vector<bool> rows = inkRows(reveal);
  EXPECT_FALSE(rows.front() || rows.back());
  EXPECT_EQ(bands(rows), 10);
  // Labels show exactly what the logic writes.
  controls.setText(T("标签_背默进度"), T("3/10"));
  EXPECT_EQ(get<QLabel>("标签_背默进度")->text(), QStringLiteral("3/10"));
  // GB18030 text outside GBK survives the round trip
  controls.setText(T("标签_易忘词"), T("𠀀★"));
  // The character outside the basic plane needs GB18030's four-byte form; reading it back
  // unchanged shows no loss on the way.
  EXPECT_EQ(controls.text(T("标签_易忘词")), T("𠀀★"));
}

TEST_F(WindowTest, LessonBoxArrowsFollowTheBox) {
  showActive();
  for (const char* name : {"编辑框_课文起", "编辑框_课文止"}) {
    SCOPED_TRACE(name);
    // The arrows widget is a sibling of the box inside 分组框1, 18 px wide, placed right against the
    // box's right edge at its height.
    LessonBox* box = lesson(name);
    QWidget* arrows = box->arrows();
    EXPECT_EQ(arrows->parentWidget(), get("分组框1"));
    EXPECT_EQ(arrows->geometry(), QRect(box->geometry().right() + 1, box->y(), 18, box->height()));
    EXPECT_TRUE(arrows->isVisible());
    // The lesson boxes start disabled, and the arrows follow them.
    EXPECT_FALSE(arrows->isEnabled());
    // Enabling through the controls layer enables the arrows and each arrow button too; disabling
    // turns them off again.
    window.controls().setDisabled(T(name), 0);
    EXPECT_TRUE(arrows->isEnabled());
    EXPECT_TRUE(box->upArrow()->isEnabled());
    window.controls().setDisabled(T(name), 1);
    EXPECT_FALSE(box->downArrow()->isEnabled());
    // a click on a disabled arrow changes nothing
    QTest::mouseClick(box->upArrow(), Qt::LeftButton);
    // The text stays at its initial value: "1" for 课文起 and "2" for 课文止.
    EXPECT_EQ(box->text(), name == std::string("编辑框_课文起") ? QStringLiteral("1") : QStringLiteral("2"));
  }
}

TEST_F(WindowTest, LessonBoxTypingAndFocusOut) {
  showActive();
  clickRadio("单选框_自选课文词库");
  LessonBox* box = lesson("编辑框_课文起");
  QWidget* other = get("编辑框_课文止");
  struct {
    const char* typed;
    const char* after;
    int caret;
  } cases[] = {
      {"007", "7", 1},         {"0", "", 0},    {"-", "", 0},         {"99999", "32767", 5},
      {"-99999", "-32768", 6}, {"-5", "-5", 2}, {"4a.,+ 2", "42", 2}, {"12-3", "12", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Selecting all and pressing Backspace empties the box with real key events.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // Each character goes through the input filter as its own key press, so "4a.,+ 2" keeps only
    // "42".
    QTest::keyClicks(box, c.typed);
    // Moving the focus away normalises the text and places the caret; "-5" is already normal and
    // keeps its caret at the end.
    other->setFocus();
    EXPECT_EQ(box->text(), QString::fromUtf8(c.after));
    EXPECT_EQ(box->cursorPosition(), c.caret);
  }
  // typing that is dropped changes nothing, also in the middle of the text
  box->setFocus();
  // With the caret between 1 and 2, refused characters must neither insert text nor move the
  // caret.
  box->setText(QStringLiteral("12"));
  box->setCursorPosition(1);
  for (const char* key : {"a", ".", " ", "+"}) QTest::keyClicks(box, key);
  // Events that carry only text, with no known key, meet the same filter.
  QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, QStringLiteral("３"), {});
  QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, QStringLiteral("五"), {});
  EXPECT_EQ(box->text(), QStringLiteral("12"));
  EXPECT_EQ(box->cursorPosition(), 1);
  QTest::keyClick(box, Qt::Key_Backspace);  // control keys still work
  EXPECT_EQ(box->text(), QStringLiteral("2"));
  // an input method cannot sneak letters in either
  QInputMethodEvent ime(QString(), {});
  ime.setCommitString(QStringLiteral("x"));
  QApplication::sendEvent(box, &ime);
  EXPECT_EQ(box->text(), QStringLiteral("2"));

  // the draw-count box takes anything and is never rewritten
  clickRadio("单选框_随机抽取");
  auto* draw = get<QLineEdit>("编辑框_随机背默抽取数");
  draw->setFocus();
  QTest::keyClicks(draw, "a.007");
  other->setFocus();
  // The typed characters follow the existing "10" as they are, and leaving the box changes
  // nothing.
  EXPECT_EQ(draw->text(), QStringLiteral("10a.007"));
}

TEST_F(WindowTest, SpinArrowsRunInARing) {
  showActive();
  clickRadio("单选框_自选课文词库");
  LessonBox* box = lesson("编辑框_课文止");
  struct {
    const char* before;
    bool up;
    const char* after;
  } cases[] = {
      {"48", true, "1"}, {"1", false, "48"}, {"60", true, "1"}, {"60", false, "48"},
      {"", true, "1"},   {"", false, "48"},  {"7", true, "8"},  {"7", false, "6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + (c.up ? " up" : " down"));
    get("按钮_选词库")->setFocus();
    box->setText(QString::fromUtf8(c.before));
    QTest::mouseClick(c.up ? box->upArrow() : box->downArrow(), Qt::LeftButton);
    EXPECT_EQ(box->text(), QString::fromUtf8(c.after));
    // After each step the whole new value is selected.
    EXPECT_EQ(box->selectedText(), box->text());
    EXPECT_EQ(QApplication::focusWidget(), box);
  }
}

TEST_F(WindowTest, RadioHandlersByClicking) {
  showActive();
  // Disabled here means the widget is not enabled, whether set directly or through its parent.
  auto disabled = [this](const char* name) { return !get(name)->isEnabled(); };
  struct {
    const char* radio;
    bool lessonsDisabled;
    bool drawDisabled;
  } steps[] = {
      {"单选框_自选课文词库", false, true},
      {"单选框_自选课文词库", false, true},  // clicked again: no change
      {"单选框_随机抽取", false, false},
      {"单选框_新标准日本语初级上册", true, false},
      {"单选框_自选课文词库", false, false},
      {"单选框_新标准日本语初级下册", true, false},
      {"单选框_自选课文词库", false, false},
      {"单选框_易忘词库", true, false},
      {"单选框_自选课文词库", false, false},
      {"单选框_顺序背默", false, true},
      {"单选框_新标准日本语初级全部", true, true},
      {"单选框_显示假名", true, true},
  };
  // Text is written into the disabled box to check that switching radio buttons keeps it.
  get<QLineEdit>("编辑框_课文起")->setText(QStringLiteral("5"));
  for (const auto& s : steps) {
    SCOPED_TRACE(s.radio);
    clickRadio(s.radio);
    EXPECT_TRUE(get<QRadioButton>(s.radio)->isChecked());
    // The lesson boxes and their arrows are enabled only while 自选课文词库 is chosen. The draw box is
    // enabled only while 随机抽取 is chosen, and the display radios change neither.
    EXPECT_EQ(disabled("编辑框_课文起"), s.lessonsDisabled);
    EXPECT_EQ(disabled("编辑框_课文止"), s.lessonsDisabled);
    EXPECT_EQ(!lesson("编辑框_课文起")->arrows()->isEnabled(), s.lessonsDisabled);
    EXPECT_EQ(!lesson("编辑框_课文止")->arrows()->isEnabled(), s.lessonsDisabled);
    EXPECT_EQ(disabled("编辑框_随机背默抽取数"), s.drawDisabled);
    // 标签1 stays disabled throughout, whichever library is chosen.
    EXPECT_TRUE(disabled("标签1"));
  }
  // the texts survive and the three groups are independent
  EXPECT_EQ(get<QLineEdit>("编辑框_课文起")->text(), QStringLiteral("5"));
  EXPECT_EQ(get<QLineEdit>("编辑框_随机背默抽取数")->text(), QStringLiteral("10"));
  // Each of the three groups keeps its own choice: the library group ends on 全部, the order group
  // on 顺序背默, and the display group on 显示假名.
  EXPECT_TRUE(get<QRadioButton>("单选框_新标准日本语初级全部")->isChecked());
  EXPECT_TRUE(get<QRadioButton>("单选框_顺序背默")->isChecked());
  EXPECT_FALSE(get<QRadioButton>("单选框_混合")->isChecked());
  EXPECT_FALSE(get<QRadioButton>("单选框_自选课文词库")->isChecked());
  // The controls layer reports checked as the integer 1 or 0.
  EXPECT_EQ(window.controls().checked(T("单选框_显示假名")), 1);
  EXPECT_EQ(window.controls().checked(T("单选框_混合")), 0);
  // check boxes toggle on their own
  QTest::mouseClick(get("选择框_短语"), Qt::LeftButton, {}, QPoint(8, 12));
  EXPECT_EQ(window.controls().checked(T("选择框_短语")), 0);
  EXPECT_EQ(window.controls().checked(T("选择框_单词")), 1);
}

TEST_F(WindowTest, EscapeClosesFromAnyControl) {
  for (const char* name :
       {"按钮_选词库", "编辑框_课文起", "编辑框_随机背默抽取数", "编辑框_显示", "单选框_混合"}) {
    SCOPED_TRACE(name);
    // The previous Escape hid the window, so each round shows it again. It also re-enables both
    // boxes, since a disabled widget cannot take the focus.
    showActive();
    window.controls().setDisabled(T("编辑框_课文起"), 0);
    window.controls().setDisabled(T("编辑框_随机背默抽取数"), 0);
    QWidget* w = get(name);
    w->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w);
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  }
}

// The box is read and closed from inside its own event loop, and only then checked: an assertion
// that failed while it is open would leave exec() waiting for ever.
TEST(QtMessageBoxesTest, OnlyOkNoOwnerApplicationModal) {
  struct {
    图标 icon;
    QMessageBox::Icon expected;
  } cases[] = {{图标::错误, QMessageBox::Critical}, {图标::感叹号, QMessageBox::Warning}};
  for (const auto& c : cases) {
    struct {
      bool shown = false, message_box = false;
      QString text, title;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      QMessageBox::StandardButtons buttons;
      QWidget* parent = nullptr;
      Qt::WindowModality modality = Qt::NonModal;
    } seen;
    // Every 10 ms, from inside the box's own event loop, the timer looks for an application-modal
    // widget.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      // Stopping at the first sighting keeps the box from being read or closed twice.
      look.stop();
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) {  // some other dialog: closed all the same
        seen.shown = true;
        modal->close();
        return;
      }
      // Everything is read before closing, because the box is gone once exec() returns.
      seen = {true,
              true,
              box->text(),
              box->windowTitle(),
              box->icon(),
              box->standardButtons(),
              box->parentWidget(),
              box->windowModality()};
      // OK is clicked if the box has it, otherwise the box is ended, so exec() returns either way.
      if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
      else
        box->done(0);
    });
    look.start();
    // show() blocks until the timer closes the box.
    QtMessageBoxes().show(T("Office未正确安装，请重新安装Office。\r\n第二行"), T("错误："), c.icon);
    look.stop();
    ASSERT_TRUE(seen.shown) << "no modal box";
    ASSERT_TRUE(seen.message_box) << "a modal dialog, but no message box";
    // CR LF in the message becomes a single LF in the box.
    EXPECT_EQ(seen.text, QStringLiteral("Office未正确安装，请重新安装Office。\n第二行"));
    EXPECT_EQ(seen.title, QStringLiteral("错误："));
    EXPECT_EQ(seen.icon, c.expected);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    // The box has no owner and blocks the whole application.
    EXPECT_EQ(seen.parent, nullptr);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  }
}

}  // namespace
}  // namespace velumin
