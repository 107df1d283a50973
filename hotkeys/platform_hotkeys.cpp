// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/platform_hotkeys.h"

#include <QGuiApplication>

#include "hotkeys/key_filter_hotkey_service.h"
#include "hotkeys/x11_hotkey_service.h"

namespace velumin {

std::unique_ptr<HotkeyService> MakePlatformHotkeyService() {
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (x11->connection()) return std::make_unique<X11HotkeyService>(x11->connection());
  return std::make_unique<KeyFilterHotkeyService>();
}

}  // namespace velumin
