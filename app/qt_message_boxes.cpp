// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/qt_message_boxes.h"

#include <QMessageBox>

#include "app/qt_text.h"

namespace velumin {

void QtMessageBoxes::present(const Text& text, const Text& title, 图标 icon) {
  QString body = ToQString(text);
  // The logic's CR LF breaks become the LF that QMessageBox breaks lines at.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(icon == 图标::错误 ? QMessageBox::Critical : QMessageBox::Warning, ToQString(title), body,
                  QMessageBox::Ok);
  // Plain text, so a message containing angle brackets is never guessed to be rich text.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace velumin
