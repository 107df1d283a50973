// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/display_box.h"

#include <QByteArray>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "app/display_box_fit.h"
#include "app/qt_controls.h"
#include "app/qt_text.h"
#include "drill/prompt_language.h"

namespace velumin {

namespace {

// The text exactly as written, as a QByteArray property of the box.
constexpr char kWrittenText[] = "writtenText";

const QString kRevealedEntry = QStringLiteral("编辑框_显示全部");
const QString kPromptCaption = QStringLiteral("标签_显示类型");

struct EntryLine {
  QString label;   // with the line break that ends the line before it
  QString ending;  // what closes the field, before the line break
  TextLanguage field;
};

const EntryLine kEntryLines[] = {
    {QStringLiteral("\n 假名："), QString(), TextLanguage::Japanese},
    {QStringLiteral("\n 日文："), QString(), TextLanguage::Japanese},
    {QStringLiteral("\n 词性：["), QStringLiteral("]"), TextLanguage::Chinese},
    {QStringLiteral("\n 中文："), QString(), TextLanguage::Chinese},
};

void Mark(std::vector<TextLanguage>& languages, int from, int to, TextLanguage language) {
  for (int i = from; i < to; ++i) languages[static_cast<std::size_t>(i)] = language;
}

QTextCharFormat RunFormat(const QFont& boxFont, TextLanguage language, int pixels) {
  QTextCharFormat format;
  const QFont font = LanguageFont(boxFont, language);
  if (font.families() != boxFont.families()) format.setFontFamilies(font.families());
  format.setProperty(QTextFormat::FontPixelSize, pixels);
  return format;
}

// The paragraphs of the text in the box's alignment, at the size, each run in its language's face.
void WriteRuns(QTextCursor& cursor, const QTextEdit* box, const QString& shown,
               const std::vector<LanguageRun>& runs, int pixels) {
  QTextBlockFormat paragraph = LinePitch(box->font(), pixels);
  paragraph.setAlignment(Qt::Alignment(box->property(kBoxAlignment).toInt()));
  QTextCharFormat empty;
  empty.setProperty(QTextFormat::FontPixelSize, pixels);
  cursor.setBlockFormat(paragraph);
  cursor.setBlockCharFormat(empty);
  // line breaks inside a run open paragraphs of the same format
  for (const LanguageRun& run : runs)
    cursor.insertText(shown.mid(run.start, run.length), RunFormat(box->font(), run.language, pixels));
}

}  // namespace

std::vector<LanguageRun> RevealedEntryRuns(const QString& shown) {
  std::vector<TextLanguage> languages(static_cast<std::size_t>(shown.size()), TextLanguage::Chinese);
  // Each label is searched after the one before, so a field may hold anything but a later label.
  int fieldStart = -1;
  const EntryLine* field = nullptr;
  auto closeField = [&](int end) {
    if (!field) return;
    if (!field->ending.isEmpty() &&
        QStringView(shown).sliced(fieldStart, end - fieldStart).endsWith(field->ending))
      end -= static_cast<int>(field->ending.size());
    Mark(languages, fieldStart, end, field->field);
  };
  int from = 0;
  for (const EntryLine& line : kEntryLines) {
    const int at = static_cast<int>(shown.indexOf(line.label, from));
    if (at < 0 || (field == nullptr && at != 0)) break;
    closeField(at);
    field = &line;
    fieldStart = at + static_cast<int>(line.label.size());
    from = fieldStart;
  }
  if (field) {
    int end = static_cast<int>(shown.size());
    if (end > fieldStart && shown[end - 1] == u'\n') --end;
    closeField(end);
  }

  std::vector<LanguageRun> runs;
  for (int i = 0; i < static_cast<int>(languages.size()); ++i) {
    const TextLanguage language = languages[static_cast<std::size_t>(i)];
    if (!runs.empty() && runs.back().language == language)
      ++runs.back().length;
    else
      runs.push_back({i, 1, language});
  }
  return runs;
}

void SetDisplayBoxText(QTextEdit* box, const Text& value) {
  box->setProperty(kWrittenText, QByteArray(value.data(), static_cast<qsizetype>(value.size())));
  QString shown = ToQString(value);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

  std::vector<LanguageRun> runs;
  if (box->objectName() == kRevealedEntry) {
    runs = RevealedEntryRuns(shown);
  } else {
    const auto* caption = box->window()->findChild<const QLabel*>(kPromptCaption);
    runs.push_back({0, static_cast<int>(shown.size()),
                    提示语言(caption ? FromQString(caption->text()) : Text(), value)});
  }

  // Measured on a copy first, so that the box itself changes once.
  QTextDocument measured;
  measured.setDefaultFont(box->font());
  QTextCursor scratch(&measured);
  WriteRuns(scratch, box, shown, runs, kDisplayPixels);
  const DisplayFit fit = FitBoxText(box, measured);

  QTextDocument* document = box->document();
  document->setUndoRedoEnabled(false);  // a drill writes thousands of texts; nothing is undone
  LayOutBox(box, fit);
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  WriteRuns(cursor, box, shown, runs, fit.pixels);
  cursor.endEditBlock();

  // show the beginning where the fit placed it, as a box without scroll bars must
  box->moveCursor(QTextCursor::Start);
  ShowFittedText(box);
}

Text DisplayBoxText(const QTextEdit* box) {
  const QVariant property = box->property(kWrittenText);
  if (!property.isValid()) {  // never written: what it shows
    QString shown = box->toPlainText();
    shown.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQString(shown);
  }
  const QByteArray written = property.toByteArray();
  return Text(written.constData(), static_cast<std::size_t>(written.size()));
}

}  // namespace velumin
