// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The five drill keys: held while the window is active, released when it is not, and each press
// routed to the handler of its drill button.
#include "core/handler_context.h"
#include "hotkeys/hotkey_service.h"

namespace velumin {

// Window activated: registers Left, Right, Up, Down and Space for `窗口`, feedback to `目标` (标签4),
// into 热键标识. Keys still held from an activation without a deactivation are released first.
void 注册热键(处理环境& 环境, HotkeyService& 服务, NativeHandle 窗口, NativeHandle 目标);

// Window deactivated (or closed while active): releases the five registrations.
void 释放热键(处理环境& 环境, HotkeyService& 服务, NativeHandle 窗口);

// Feedback event of 标签4: the key registered under `标识` acts, once a drill has been built and
// while no message box is open.
void 热键分发(处理环境& 环境, std::int32_t 标识, std::int32_t 参数2);

}  // namespace velumin
