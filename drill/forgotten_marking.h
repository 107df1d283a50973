// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Putting the word on screen on the forgotten-words list of the workbook, or taking it off.
#include "core/handler_context.h"

namespace velumin {

// Click handler of 按钮_加入易忘词库.
void 加入易忘词库(处理环境& 环境);

// Click handler of 按钮_删除易忘词库.
void 删除易忘词库(处理环境& 环境);

}  // namespace velumin
