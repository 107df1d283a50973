#include "app/keyboard_access.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace velumin {

void TabStopRadioButton::focusInEvent(QFocusEvent* event) {
  QRadioButton::focusInEvent(event);  // takes the Tab stop from the other radio buttons of the group
  if (!parentWidget()) return;
  for (auto* radio : parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    radio->setFocusPolicy(Qt::StrongFocus);
}

bool ReturnClicks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

}  // namespace velumin
