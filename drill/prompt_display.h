// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Shows row 行 (1-based) of the drill as a prompt, in the chosen display type.
#include <cstdint>

#include "core/handler_context.h"

namespace velumin {

void 显示单词(处理环境& 环境, std::int32_t 行);

}  // namespace velumin
