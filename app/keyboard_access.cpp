// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/keyboard_access.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>

namespace velumin {

// After the base handler runs, every radio button that is a direct child of the same parent is
// given StrongFocus again, so each one stays a Tab stop of its own; a button without a parent
// leaves the others as they are.
void TabStopRadioButton::focusInEvent(QFocusEvent* event) {
  QRadioButton::focusInEvent(event);  // takes the Tab stop from the other radio buttons of the group
  if (!parentWidget()) return;
  for (auto* radio : parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    radio->setFocusPolicy(Qt::StrongFocus);
}

// Consumes only an unmodified Return or keypad Enter on an enabled button by clicking it and
// returning true; every other event returns false and reaches the button as usual.
bool ReturnClicks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // KeypadModifier is masked off so that keypad Enter counts as unmodified, while Shift+Return,
  // for example, is left alone.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  // The base draws the whole button first, so the ring lies on top and only focused push buttons
  // get it.
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
  painter->setBrush(Qt::NoBrush);
  // The one-pixel inset keeps the two-pixel pen, which is centred on the path, inside
  // option->rect.
  painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 2, 2);
  painter->restore();
}

}  // namespace velumin
