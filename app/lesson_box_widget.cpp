// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/lesson_box_widget.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolButton>

#include "app/lesson_box.h"
#include "app/qt_text.h"

namespace velumin {

namespace {

// Every character must pass 课文框接受字符. An empty string passes, so a key or input-method event with
// no text is never refused here.
bool AllAccepted(const QString& typed) {
  for (char32_t c : typed.toUcs4())
    if (!课文框接受字符(c)) return false;
  return true;
}

}  // namespace

// arrows_ is a child of the box's parent, not of the box, so it can sit outside the box's
// rectangle; up_ and down_ are its children.
LessonBox::LessonBox(const QString& name, QWidget* parent)
    : QLineEdit(parent),
      arrows_(new QWidget(parent)),
      up_(new QToolButton(arrows_)),
      down_(new QToolButton(arrows_)) {
  setObjectName(name);
  arrows_->setObjectName(name + QStringLiteral("/arrows"));
  up_->setObjectName(QStringLiteral("up"));
  down_->setObjectName(QStringLiteral("down"));
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);  // the arrows act on the box; the box keeps the focus
    // Auto-repeat makes a held arrow emit clicked again and again, stepping on around the ring.
    b->setAutoRepeat(true);
  }
  connect(up_, &QToolButton::clicked, this, [this] { step(true); });
  connect(down_, &QToolButton::clicked, this, [this] { step(false); });
  // This uses the box's geometry at construction; moveEvent and resizeEvent place the arrows again
  // once the box is given its real geometry.
  placeArrows();
}

void LessonBox::keyPressEvent(QKeyEvent* event) {
  // Typed characters are filtered one by one; keys without text (arrows, Delete, ...) pass.
  if (!event->text().isEmpty() && !AllAccepted(event->text())) {
    // Accepting the event without calling QLineEdit drops the whole keystroke, so nothing reaches
    // the text.
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void LessonBox::inputMethodEvent(QInputMethodEvent* event) {
  // Preedit text is refused as well, so a composition never shows in the box; only a commit whose
  // characters all pass reaches QLineEdit.
  if (!AllAccepted(event->commitString()) || !event->preeditString().isEmpty()) {
    event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

void LessonBox::focusOutEvent(QFocusEvent* event) {
  // The selection start is read before the base handler runs, which may clear the selection.
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  QLineEdit::focusOutEvent(event);
  // The text is rewritten only when tidying changes it. The caret is then kept inside the new
  // text: with a start of 5 in "00012", the text becomes "12" and the caret goes to 2.
  if (const auto tidy = 课文框规范化(FromQString(text()))) {
    setText(ToQString(*tidy));
    setCursorPosition(static_cast<int>(规范化后光标(static_cast<std::size_t>(start), *tidy)));
  }
}

void LessonBox::step(bool up) {
  setText(ToQString(课文框步进(FromQString(text()), up ? 步进方向::向上 : 步进方向::向下)));
  // The arrows never take the focus, so the box takes it back here; selecting everything lets the
  // next typed digits replace the stepped number.
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

void LessonBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) arrows_->setEnabled(isEnabled());
  QLineEdit::changeEvent(event);
}

void LessonBox::placeArrows() {
  const QRect box = geometry();
  // The arrows share the box's parent, so these are parent coordinates: just right of the box,
  // with the same top and height.
  arrows_->setGeometry(box.right() + 1, box.top(), kArrowWidth, box.height());
  // An odd height gives the up arrow the extra pixel; for example, 21 gives 11 for up and 10 for
  // down.
  const int upHeight = (box.height() + 1) / 2;
  up_->setGeometry(0, 0, kArrowWidth, upHeight);
  down_->setGeometry(0, upHeight, kArrowWidth, box.height() - upHeight);
}

void LessonBox::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  placeArrows();
}

void LessonBox::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeArrows();
}

void LessonBox::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  arrows_->show();
}

void LessonBox::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  // only when the box itself is hidden, not when the whole window is
  if (isHidden()) arrows_->hide();
}

}  // namespace velumin
