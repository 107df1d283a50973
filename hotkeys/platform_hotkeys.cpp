// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/platform_hotkeys.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

#include "hotkeys/key_filter_hotkey_service.h"
#include "hotkeys/x11_hotkey_service.h"

namespace velumin {

namespace {

// XWayland, the X server of a Wayland desktop: the session's Wayland display is set, or (since
// XWayland 23) the server announces itself by an extension of that name.
bool IsXwayland(xcb_connection_t* connection) {
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) return true;
  static constexpr char kName[] = "XWAYLAND";
  xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
      connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
  const bool present = reply && reply->present;
  std::free(reply);
  return present;
}

}  // namespace

std::unique_ptr<HotkeyService> MakePlatformHotkeyService() {
  // Under XWayland a grab on the root sees keys only while one of XWayland's windows has the
  // focus, which the key filter does as well; and its keycodes go stale whenever the compositor
  // hands XWayland another keymap (a layout switch, a virtual keyboard).
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (x11->connection() && !IsXwayland(x11->connection()))
      return std::make_unique<X11HotkeyService>(x11->connection());
  return std::make_unique<KeyFilterHotkeyService>();
}

}  // namespace velumin
