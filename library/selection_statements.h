// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The count statements choosing a word library builds, their conditions, and the columns of the
// vocabulary sheet. GB18030 text: include only from velumin_gb18030 code.
static_assert(sizeof("中") == 3, "statement texts must be compiled as GB18030 (velumin_gb18030)");

namespace velumin::语句 {

inline constexpr char 全部课程计数[] = "select count(*) from [sheet1$] where 1 = 1";
inline constexpr char 上册计数[] = "select count(*) from [sheet1$] where 所属课文 < 25";
inline constexpr char 下册计数[] = "select count(*) from [sheet1$] where 所属课文 > 24";
inline constexpr char 课文范围计数前缀[] = "select count(*) from [sheet1$] where 所属课文 >= ";
inline constexpr char 课文范围计数中段[] = " and 所属课文 <= ";
inline constexpr char 易忘词计数[] = "select count(*) from [sheet1$] where 易忘词库 = '1'";
inline constexpr char 单词条件[] = " and 词语分类 = '单词'";
inline constexpr char 短语条件[] = " and 词语分类 = '短语'";

inline constexpr char 列_序号[] = "序号";
inline constexpr char 列_所属课文[] = "所属课文";
inline constexpr char 列_词语分类[] = "词语分类";
inline constexpr char 列_易忘词库[] = "易忘词库";

}  // namespace velumin::语句
