// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The statements of the drill: one word's rows by serial, and adding it to or removing it from the
// forgotten-words list (the serial follows each prefix). GB18030 text: include only from
// velumin_gb18030 code.
static_assert(sizeof("中") == 3, "statement texts must be compiled as GB18030 (velumin_gb18030)");

namespace velumin::语句 {

inline constexpr char 单词语句前缀[] = "select * from [sheet1$] where 序号 = ";
inline constexpr char 加入易忘前缀[] = "update [sheet1$] set 易忘词库 = 1 where 序号 = ";
inline constexpr char 删除易忘前缀[] = "update [sheet1$] set 易忘词库 = '' where 序号 = ";

}  // namespace velumin::语句
