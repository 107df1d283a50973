// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Hotkeys where no global grab exists (Wayland, offscreen): an application-wide event filter takes
// the held keys before any control sees them. Holding starts and ends with the window's activation,
// so this is the same as a grab while the window is active.
#include <QObject>

#include "hotkeys/hotkey_service.h"

namespace velumin {

class KeyFilterHotkeyService : public QObject, public HotkeyService {
  Q_OBJECT
 public:
  KeyFilterHotkeyService();

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  bool grab(NativeHandle, int, int) override { return true; }
  void ungrab(NativeHandle, int, int) override {}
};

}  // namespace velumin
