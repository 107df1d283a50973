// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Choosing the word library: the count statement of the chosen library, its category condition,
// and the click of 按钮_选词库 that counts the library and loads its serial numbers.
#include "core/handler_context.h"

namespace velumin {

// The count statement of the checked library, or "" (nothing checked, or a lesson range refused
// with its message box). Stores a built statement in SQL语句.
Text 生成计数语句(处理环境& 环境);

// The statement with the category condition of the two check boxes appended, or unchanged.
Text 附加分类条件(处理环境& 环境, const Text& 语句);

// Click handler of 按钮_选词库.
void 选词库(处理环境& 环境);

}  // namespace velumin
