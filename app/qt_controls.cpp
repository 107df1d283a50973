// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/qt_controls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QtDebug>

#include "app/accessible_names.h"
#include "app/display_box.h"
#include "app/qt_text.h"

namespace velumin {

namespace {

// The hidden data-source component's catalogue name: no widget carries it, so find answers nullptr
// without a warning, and disabled and setDisabled keep its state in database_disabled_ instead.
const QString kDatabase = QStringLiteral("外部数据库1");

// The logic writes line breaks as CR LF; Qt's widgets break lines at LF.
QString ToWidget(const Text& text) {
  QString s = ToQString(text);
  // Only button captions go through here; for example "上一个\r\n（←）" reaches the button as
  // "上一个\n（←）".
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

Text FromWidget(QString s) {
  // Undoes ToWidget, so a caption read back matches what the logic wrote: "a\nb" comes back as
  // "a\r\nb".
  s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return FromQString(s);
}

}  // namespace

QWidget* QtControls::find(const Text& name) const {
  const QString key = ToQString(name);
  if (key == kDatabase) return nullptr;
  // findChild searches all descendants by objectName; an unknown name is logged and yields
  // nullptr.
  QWidget* w = window_->findChild<QWidget*>(key);
  if (!w) qWarning("no control named %s", qPrintable(key));
  return w;
}

Text QtControls::text(const Text& name) const {
  QWidget* w = find(name);
  // qobject_cast of nullptr gives nullptr, so a missing control falls through every branch to the
  // empty text.
  if (auto* label = qobject_cast<QLabel*>(w)) return FromQString(label->text());
  if (auto* line = qobject_cast<QLineEdit*>(w)) return FromQString(line->text());
  if (auto* edit = qobject_cast<QTextEdit*>(w)) return DisplayBoxText(edit);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return FromWidget(button->text());
  if (auto* group = qobject_cast<QGroupBox*>(w)) return FromQString(group->title());
  return Text();
}

// A missing or unlisted widget type is silently left untouched.
void QtControls::setText(const Text& name, const Text& value) {
  QWidget* w = find(name);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(ToQString(value));
    RenameLabelForAccessibility(label);
  } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
    line->setText(ToQString(value));
  } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
    SetDisplayBoxText(edit, value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(ToWidget(value));
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(ToQString(value));
  }
}

int QtControls::disabled(const Text& name) const {
  if (ToQString(name) == kDatabase) return database_disabled_;
  QWidget* w = find(name);
  // A missing control reads as enabled (0); isEnabled is also false when a parent is disabled.
  return w && !w->isEnabled() ? 1 : 0;
}

void QtControls::setDisabled(const Text& name, int value) {
  if (ToQString(name) == kDatabase) {
    database_disabled_ = value ? 1 : 0;
    return;
  }
  // a lesson box takes its spin arrows along by itself
  if (QWidget* w = find(name)) w->setEnabled(value == 0);
}

int QtControls::checked(const Text& name) const {
  auto* button = qobject_cast<QAbstractButton*>(find(name));
  // Not a button, or not found, reads as unchecked.
  return button && button->isChecked() ? 1 : 0;
}

}  // namespace velumin
