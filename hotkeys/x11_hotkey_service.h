// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Hotkeys on X11: each key grabbed on the root window, so that while it is held the key reaches
// this program only and no control sees it; presses arrive through Qt's native event filter.
#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <map>

#include "hotkeys/hotkey_service.h"

struct xcb_connection_t;

namespace velumin {

class X11HotkeyService : public HotkeyService, public QAbstractNativeEventFilter {
 public:
  // The application's own X connection; the service filters its events while it lives.
  explicit X11HotkeyService(xcb_connection_t* connection);
  ~X11HotkeyService() override;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 protected:
  bool grab(NativeHandle window, int modifiers, int key) override;
  void ungrab(NativeHandle window, int modifiers, int key) override;

 private:
  std::uint8_t keycodeFor(int key) const;

  xcb_connection_t* connection_;
  std::uint32_t root_;
  std::map<int, std::uint8_t> keycodes_;  // virtual-key code -> X keycode, looked up once per grab
};

}  // namespace velumin
