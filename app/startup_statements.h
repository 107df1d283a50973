// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The statement start-up sends to count the sheet's rows. GB18030 text: include only from
// velumin_gb18030 code.
static_assert(sizeof("中") == 3, "statement texts must be compiled as GB18030 (velumin_gb18030)");

namespace velumin::语句 {

inline constexpr char 全部计数[] = "select count(*) from [sheet1$]";

}  // namespace velumin::语句
