// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The workbook the program opens and the connection string it opens it with. GB18030 text: include
// only from velumin_gb18030 code.
static_assert(sizeof("中") == 3, "statement texts must be compiled as GB18030 (velumin_gb18030)");

namespace velumin::语句 {

inline constexpr char 工作簿文件名[] = "新标准日本语初级词汇表.xls";
inline constexpr char 驱动名[] = "Microsoft Excel Driver (*.xls)";
inline constexpr char 连接串前缀[] = "DBQ=";
inline constexpr char 连接串后缀[] = ";DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False";

}  // namespace velumin::语句
