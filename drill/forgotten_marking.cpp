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
  const char* 新标志;    // field 8 once the workbook has it
  const char* 失败开头;  // the message box's first words when the change did not reach the file
};

constexpr 标记 加入{语句::加入易忘前缀, "已加入易忘词库", "1", "未能加入易忘词库："};
constexpr 标记 删除{语句::删除易忘前缀, "已从易忘词库删除", "", "未能从易忘词库删除："};

Text 已不在词汇表中(const std::optional<std::int32_t>& 序号) {
  return Text("该词") + (序号 ? "（序号 " + NumberToText(*序号) + "）" : Text()) +
         "已不在词汇表中，可能已被其他程序改动或删除，工作簿未改动。请重新选词库后再背默。";
}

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
  // Only a change that reached the workbook file is shown; any other outcome is told, with the data
  // source's own reason, and changes nothing on screen or in the drill. An update that ran but found
  // no row with this serial (another program renumbered or removed the word) changed nothing either.
  Text 原因;
  if (!环境.数据源.Execute(状态.SQL语句)) {
    原因 = 序号 ? 环境.数据源.LastError() : 已不在词汇表中(序号);
    if (原因.empty()) 原因 = "工作簿未改动。";
  } else if (环境.数据源.RowsChanged() == std::optional<std::int64_t>(0)) {
    原因 = 已不在词汇表中(序号);
  }
  if (!原因.empty()) {
    环境.消息框.show(动作.失败开头 + 原因, "错误：", 图标::错误);
    return;
  }
  环境.控件.setText(标签_易忘词, 动作.标题);
  词[7] = 动作.新标志;
}

}  // namespace

void 加入易忘词库(处理环境& 环境) { 改标记(环境, 加入); }

void 删除易忘词库(处理环境& 环境) { 改标记(环境, 删除); }

}  // namespace velumin
