// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Stepping through the drill in a ring, and revealing the whole entry of the word on screen.
#include "core/handler_context.h"

namespace velumin {

// Click handler of 按钮_下一个: one word on; from the last word to the first.
void 下一个(处理环境& 环境);

// Click handler of 按钮_上一个: one word back; from the first word to the last.
void 上一个(处理环境& 环境);

// Click handler of 按钮_显示全部: the kana, written form, part of speech and meaning of the word on
// screen into 编辑框_显示全部, one labelled line each.
void 显示全部(处理环境& 环境);

}  // namespace velumin
