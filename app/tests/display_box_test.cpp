// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The display boxes offscreen under zh_CN: which runs are Japanese, the faces they get, the glyph
// forms those faces draw, and the text the boxes give back.
#include "app/display_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "app/main_window.h"
#include "core/encoding.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

// The runs written out with the Japanese ones in ⟨⟩, so a case reads as the entry it checks.
QString Marked(const QString& shown) {
  QString out;
  for (const LanguageRun& run : RevealedEntryRuns(shown)) {
    const QString part = shown.mid(run.start, run.length);
    out += run.language == TextLanguage::Japanese ? u'⟨' + part + u'⟩' : part;
  }
  return out;
}

TEST(RevealedEntryRuns, FieldsOfTheEntryAsFarAsItIsWritten) {
  struct {
    const char* shown;
    const char* marked;
  } cases[] = {
      {"\n 假名：さくら\n 日文：桜\n 词性：[名]\n 中文：樱花\n",
       "\n 假名：⟨さくら⟩\n 日文：⟨桜⟩\n 词性：[名]\n 中文：樱花\n"},
      // the reveal writes the box line by line
      {"\n", "\n"},
      {"\n 假名：ほね\n", "\n 假名：⟨ほね⟩\n"},
      {"\n 假名：ほね\n 日文：骨\n", "\n 假名：⟨ほね⟩\n 日文：⟨骨⟩\n"},
      {"\n 假名：ほね\n 日文：骨\n 词性：[名]\n", "\n 假名：⟨ほね⟩\n 日文：⟨骨⟩\n 词性：[名]\n"},
      // empty fields, and fields holding brackets, colons or another line
      {"\n 假名：\n 日文：\n 词性：[]\n 中文：\n", "\n 假名：\n 日文：\n 词性：[]\n 中文：\n"},
      {"\n 假名：あ：い\n 日文：[亜]\n 词性：[名]\n 中文：亚\n",
       "\n 假名：⟨あ：い⟩\n 日文：⟨[亜]⟩\n 词性：[名]\n 中文：亚\n"},
      {"\n 假名：か\nな\n 日文：仮\n", "\n 假名：⟨か\nな⟩\n 日文：⟨仮⟩\n"},
      // not an entry: nothing is taken for Japanese
      {"", ""},
      {"桜", "桜"},
      {"x\n 假名：さくら\n", "x\n 假名：さくら\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Marked(QString::fromUtf8(c.shown)), QString::fromUtf8(c.marked)) << c.shown;
}

Text T(const char* utf8) { return Utf8ToText(utf8); }

struct DisplayBoxTest : ::testing::Test {
  程序状态 state;
  testing::ScriptedDataSource source;
  testing::RecordingMessageBoxes boxes;
  MainWindow window{state, source, boxes};
  Controls& controls = window.controls();
  const QString japanese = FamilyForLanguage("ja");
  const QString chinese = FamilyForLanguage("zh-cn");

  QTextEdit* box(const char* name) { return window.findChild<QTextEdit*>(QString::fromUtf8(name)); }
  // The first family the character at position is drawn with.
  static QString FaceAt(QTextEdit* box, int position) {
    QTextCursor c(box->document());
    c.setPosition(position + 1);  // the format of the character before the cursor
    return c.charFormat().font().families().value(0);
  }
  void prompt(const char* caption, const char* text) {
    controls.setText(T("标签_显示类型"), T(caption));
    controls.setText(T("编辑框_显示"), T(text));
  }
  QImage drawnPrompt() {
    QApplication::processEvents();
    return box("编辑框_显示")->viewport()->grab().toImage();
  }
};

TEST_F(DisplayBoxTest, EachRunInItsLanguagesFace) {
  ASSERT_FALSE(japanese.isEmpty());  // fonts-noto-cjk is a dependency
  ASSERT_FALSE(chinese.isEmpty());
  ASSERT_NE(japanese, chinese);
  QTextEdit* entry = box("编辑框_显示全部");
  controls.setText(T("编辑框_显示全部"),
                   T("\r\n 假名：さくら\r\n 日文：桜\r\n 词性：[名]\r\n 中文：樱花\r\n"));
  const QString shown = entry->toPlainText();
  EXPECT_EQ(FaceAt(entry, static_cast<int>(shown.indexOf(u'假'))), chinese);
  EXPECT_EQ(FaceAt(entry, static_cast<int>(shown.indexOf(u'さ'))), japanese);
  EXPECT_EQ(FaceAt(entry, static_cast<int>(shown.indexOf(u'桜'))), japanese);
  EXPECT_EQ(FaceAt(entry, static_cast<int>(shown.indexOf(u'名', shown.indexOf(u'[')))), chinese);
  EXPECT_EQ(FaceAt(entry, static_cast<int>(shown.indexOf(u'樱'))), chinese);
  // a short entry keeps the full character height
  QTextCursor at(entry->document());
  at.setPosition(static_cast<int>(shown.indexOf(u'樱')) + 1);
  EXPECT_EQ(at.charFormat().intProperty(QTextFormat::FontPixelSize), 27);

  QTextEdit* prompt_box = box("编辑框_显示");
  prompt("日文", "骨");
  EXPECT_EQ(FaceAt(prompt_box, 0), japanese);
  prompt("中文", "骨");
  EXPECT_EQ(FaceAt(prompt_box, 0), chinese);
  prompt("中文", "ほね");  // the mixed display's fallback to the kana
  EXPECT_EQ(FaceAt(prompt_box, 0), japanese);
  EXPECT_EQ(prompt_box->document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
}

// Under zh_CN the shaper would draw the Chinese form of 骨 in either face; here the two differ.
TEST_F(DisplayBoxTest, JapaneseAndChineseFormsOfOneCharacterDiffer) {
  window.show();
  prompt("日文", "骨");
  const QImage japaneseForm = drawnPrompt();
  prompt("中文", "骨");
  const QImage chineseForm = drawnPrompt();
  prompt("日文", "骨");
  EXPECT_EQ(drawnPrompt(), japaneseForm);  // drawing is repeatable, so a difference is the form
  EXPECT_NE(chineseForm, japaneseForm);
}

// The same character in the 日文 and the 中文 line of one entry, drawn in two forms. With
// VELUMIN_SHOT_DIR set, the window is saved there (revealed-<device pixel ratio>x.png).
TEST_F(DisplayBoxTest, RevealedEntryDrawsEachFieldInItsForm) {
  window.show();
  prompt("日文", "骨");
  controls.setText(T("标签_背默进度"), T("1/1"));
  controls.setText(T("编辑框_显示全部"), T("\r\n 假名：ほね\r\n 日文：骨\r\n 词性：[名]\r\n 中文：骨\r\n"));
  QApplication::processEvents();
  QTextEdit* entry = box("编辑框_显示全部");
  const QImage drawn = entry->viewport()->grab().toImage();
  const qreal ratio = drawn.devicePixelRatio();
  auto glyph = [&](qsizetype position) {
    QTextCursor at(entry->document());
    at.setPosition(static_cast<int>(position));
    const QRect left = entry->cursorRect(at);
    at.setPosition(static_cast<int>(position) + 1);
    const QRect cell(left.topLeft(), QPoint(entry->cursorRect(at).left(), left.bottom()));
    return drawn.copy(QRectF(cell.topLeft() * ratio, cell.size() * ratio).toRect());
  };
  const QString shown = entry->toPlainText();
  const QImage japaneseLine = glyph(shown.indexOf(u'骨'));
  const QImage chineseLine = glyph(shown.lastIndexOf(u'骨'));
  ASSERT_EQ(japaneseLine.size(), chineseLine.size());
  EXPECT_FALSE(japaneseLine.isNull());
  EXPECT_NE(japaneseLine, chineseLine);
  if (const QString folder = qEnvironmentVariable("VELUMIN_SHOT_DIR"); !folder.isEmpty())
    window.grab().save(QStringLiteral("%1/revealed-%2x.png").arg(folder).arg(ratio));
}

TEST_F(DisplayBoxTest, TextComesBackExactlyAsWritten) {
  for (const char* written : {"\r\n 假名：さくら\r\n 日文：桜\r\n 词性：[名]\r\n 中文：樱花\r\n", "a\nb",
                              "a\rb\r\n", "", "\r\n", "<b>骨</b>", "𠀀★"}) {
    for (const char* name : {"编辑框_显示", "编辑框_显示全部"}) {
      controls.setText(T(name), T(written));
      EXPECT_EQ(controls.text(T(name)), T(written)) << name << " " << written;
    }
  }
  // the reveal reads the box back and appends: no line break gets lost or doubled on the way
  controls.setText(T("编辑框_显示全部"), T("\r\n"));
  for (const char* line : {" 假名：さくら\r\n", " 日文：桜\r\n", " 词性：[名]\r\n", " 中文：樱花\r\n"})
    controls.setText(T("编辑框_显示全部"), controls.text(T("编辑框_显示全部")) + T(line));
  EXPECT_EQ(controls.text(T("编辑框_显示全部")),
            T("\r\n 假名：さくら\r\n 日文：桜\r\n 词性：[名]\r\n 中文：樱花\r\n"));
  EXPECT_EQ(box("编辑框_显示全部")->document()->blockCount(), 6);
}

}  // namespace
}  // namespace velumin
