// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/accessible_names.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include "app/lesson_box_widget.h"

namespace velumin {

namespace {

// Property of a label holding the name it is announced by while it is empty.
constexpr char kEmptyName[] = "accessibleEmptyName";

struct OwnName {
  const char8_t* control;
  const char8_t* name;
};

// Controls whose captions say nothing (edit boxes) or nothing yet (labels that start empty).
const OwnName kOwnNames[] = {
    {u8"编辑框_课文起", u8"起始课文"},       {u8"编辑框_课文止", u8"结束课文"},
    {u8"编辑框_随机背默抽取数", u8"抽取数"}, {u8"编辑框_显示", u8"题目"},
    {u8"编辑框_显示全部", u8"全部内容"},     {u8"标签_已选数量", u8"已选数量"},
    {u8"标签_易忘词", u8"易忘词标记"},       {u8"标签_背默进度", u8"背默进度"},
};

QString Utf8(const char8_t* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

}  // namespace

QString SpokenCaption(const QString& caption) {
  QString spoken;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    QChar c = caption[i];
    if (c == u'\r' || c == u'\n') continue;
    if (c == u'&' && i + 1 < caption.size()) c = caption[++i];  // "&&" is a literal "&"
    spoken += c;
  }
  return spoken;
}

void NameControlsForAccessibility(QWidget* window) {
  for (auto* button : window->findChildren<QAbstractButton*>()) {
    if (!qobject_cast<QToolButton*>(button)) button->setAccessibleName(SpokenCaption(button->text()));
  }
  for (const OwnName& own : kOwnNames) {
    QWidget* w = window->findChild<QWidget*>(Utf8(own.control));
    if (!w) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      label->setProperty(kEmptyName, Utf8(own.name));
      RenameLabelForAccessibility(label);
    } else {
      w->setAccessibleName(Utf8(own.name));
    }
    if (auto* box = qobject_cast<LessonBox*>(w)) {
      box->arrows()->setAccessibleName(Utf8(own.name) + Utf8(u8"微调"));
      box->upArrow()->setAccessibleName(Utf8(u8"增加"));
      box->downArrow()->setAccessibleName(Utf8(u8"减少"));
    }
  }
}

void RenameLabelForAccessibility(QLabel* label) {
  const QVariant empty = label->property(kEmptyName);
  if (!empty.isValid()) return;
  // a null name lets Qt announce the text itself, and follow it as it changes
  label->setAccessibleName(label->text().isEmpty() ? empty.toString() : QString());
}

}  // namespace velumin
