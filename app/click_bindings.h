// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Which handler a click on each button and radio button runs: the one table every window layer
// binds, so that the Linux and the Windows window cannot bind differently. No other click is handled.
#include <span>

#include "core/handler_context.h"

namespace velumin {

struct ClickBinding {
  const char* control;  // catalogue name, GB18030 as the logic addresses controls
  void (*handler)(处理环境& 环境);
};

std::span<const ClickBinding> ClickBindings();

}  // namespace velumin
