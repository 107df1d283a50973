// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/forgotten_marking.h"

#include "core/control_names.h"
#include "core/conversions.h"
#include "drill/drill_statements.h"

namespace velumin {
namespace {

using namespace velumin::控件;

struct 标记 {
  const char* 语句前缀;  // followed directly by the word's serial
  const char* 标题;
  const char* 新标志;     // field 8 once the workbook has it
};

constexpr 标记 加入{语句::加入易忘前缀, "已加入易忘词库", "1"};
constexpr 标记 删除{语句::删除易忘前缀, "已从易忘词库删除", ""};

void 改标记(处理环境& 环境, const 标记& 动作) {
  程序状态& 状态 = 环境.状态;
  if (状态.当前位置 < 1 || static_cast<size_t>(状态.当前位置) > 状态.背默词表.size()) return;
  const size_t 行 = static_cast<size_t>(状态.当前位置) - 1;
  词条& 词 = 状态.背默词表[行];
  // The serial as a number, never the text of a cell: a sheet whose first column is not the serial
  // would otherwise have its text run as part of the statement. A word without a serial (one the
  // sheet no longer holds) sends the bare prefix, which the data source rejects.
  const std::optional<std::int32_t> 序号 = 行 < 状态.背默序号.size() ? 状态.背默序号[行] : std::nullopt;
  状态.SQL语句 = 动作.语句前缀 + (序号 ? NumberToText(*序号) : Text());
  // A change that did not reach the workbook file reports failure, and a failure changes nothing
  // on screen or in the drill.
  if (!环境.数据源.Execute(状态.SQL语句)) return;
  环境.控件.setText(标签_易忘词, 动作.标题);
  词[7] = 动作.新标志;
}

}  // namespace

void 加入易忘词库(处理环境& 环境) { 改标记(环境, 加入); }

void 删除易忘词库(处理环境& 环境) { 改标记(环境, 删除); }

}  // namespace velumin
