// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Hotkeys on Windows: RegisterHotKey and UnregisterHotKey for the window. While a key is held, the
// system turns its presses into WM_HOTKEY messages of that window, which the window procedure hands
// to OnHotkeyMessage; the key never reaches a control.
#include <windows.h>

#include "hotkeys/hotkey_service.h"

namespace velumin {

class Win32HotkeyService : public HotkeyService {
 public:
  // A WM_HOTKEY message of a window: raises the feedback event of the registration holding the
  // key. True when one did.
  bool OnHotkeyMessage(WPARAM wparam, LPARAM lparam);

  // The system's identifier of a key with its modifiers. The service's own identifiers (33001 on)
  // grow with every registration and would leave the range the system accepts (up to 0xBFFF) in a
  // long run, so the system gets one fixed number per key instead.
  static int SystemIdentifier(int modifiers, int key) { return (modifiers & 7) << 8 | (key & 0xFF); }

 protected:
  bool grab(NativeHandle window, int modifiers, int key) override;
  void ungrab(NativeHandle window, int modifiers, int key) override;
};

}  // namespace velumin
