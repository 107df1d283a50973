// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The hotkey service of the platform the program runs on.
#include <memory>

#include "hotkeys/hotkey_service.h"

namespace velumin {

// X11: global grabs. Elsewhere (Wayland, offscreen): the application-wide key filter.
std::unique_ptr<HotkeyService> MakePlatformHotkeyService();

}  // namespace velumin
