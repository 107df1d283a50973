// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/key_filter_hotkey_service.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace velumin {
namespace {

// Maps the five drill keys to their virtual-key codes; any other key gives 0, and the filter lets
// that key pass untouched.
int VirtualKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Space:
      return kVkSpace;
    case Qt::Key_Left:
      return kVkLeft;
    case Qt::Key_Up:
      return kVkUp;
    case Qt::Key_Right:
      return kVkRight;
    case Qt::Key_Down:
      return kVkDown;
    default:
      return 0;
  }
}

// Alt and Meta both become kModAlt; any other Qt modifier bit is dropped.
int Modifiers(Qt::KeyboardModifiers m) {
  int modifiers = 0;
  if (m & Qt::ShiftModifier) modifiers |= kModShift;
  if (m & Qt::ControlModifier) modifiers |= kModControl;
  if (m & (Qt::AltModifier | Qt::MetaModifier)) modifiers |= kModAlt;
  return modifiers;
}

}  // namespace

// The application object must already exist; the filter then sees the events of every object in
// the application.
KeyFilterHotkeyService::KeyFilterHotkeyService() { QCoreApplication::instance()->installEventFilter(this); }

bool KeyFilterHotkeyService::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!anyHeld() ||
      (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const int vk = VirtualKey(key->key());
  if (vk == 0) return false;
  const int modifiers = Modifiers(key->modifiers());
  // Held keys are taken whole: the press acts (every repeat too), the rest never reaches a control.
  if (type == QEvent::KeyPress) return pressed(modifiers, vk);
  // Release and ShortcutOverride events of a drill key without modifiers are swallowed whether or
  // not that exact key is held; with any modifier they pass on, just as the press would.
  return modifiers == 0;
}

}  // namespace velumin
