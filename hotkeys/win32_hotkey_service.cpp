// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/win32_hotkey_service.h"

namespace velumin {

// The service's modifier flags are the system's MOD_ALT, MOD_CONTROL and MOD_SHIFT.
static_assert(kModAlt == MOD_ALT && kModControl == MOD_CONTROL && kModShift == MOD_SHIFT);

bool Win32HotkeyService::grab(NativeHandle window, int modifiers, int key) {
  // No MOD_NOREPEAT: a key held down steps at the keyboard's repeat rate.
  return RegisterHotKey(reinterpret_cast<HWND>(window), SystemIdentifier(modifiers, key),
                        static_cast<UINT>(modifiers), static_cast<UINT>(key)) != 0;
}

void Win32HotkeyService::ungrab(NativeHandle window, int modifiers, int key) {
  UnregisterHotKey(reinterpret_cast<HWND>(window), SystemIdentifier(modifiers, key));
}

bool Win32HotkeyService::OnHotkeyMessage(WPARAM, LPARAM lparam) {
  // LOWORD: the modifiers as registered (MOD_WIN and MOD_NOREPEAT aside); HIWORD: the virtual key.
  const int modifiers = LOWORD(lparam) & (MOD_ALT | MOD_CONTROL | MOD_SHIFT);
  return pressed(modifiers, HIWORD(lparam));
}

}  // namespace velumin
