// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Building a drill from the chosen library: in order, or a random draw.
#include <cstdint>
#include <vector>

#include "core/handler_context.h"

namespace velumin {

// Draws 抽取数 serials from a copy of 池 into 抽取序号. False (after its message box) when the pool
// holds fewer than 抽取数 or 抽取数 is negative; then 抽取序号 is untouched.
bool 随机抽取序号(处理环境& 环境, const std::vector<std::int32_t>& 池, std::int32_t 抽取数);

// Click handler of 按钮_背默.
void 背默(处理环境& 环境);

}  // namespace velumin
