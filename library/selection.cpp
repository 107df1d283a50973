// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "library/selection.h"

#include <algorithm>
#include <optional>

#include "core/control_names.h"
#include "core/conversions.h"
#include "library/selection_statements.h"

namespace velumin {
namespace {

using namespace velumin::控件;

constexpr char 错误标题[] = "词库选择错误。";

Text 原因(const DataSource& 数据源) {
  Text 说明 = 数据源.LastError();
  return 说明.empty() ? Text("数据源没有给出原因。") : 说明;
}

Text 值的文字(const FieldValue& 值) {
  Text 文字 = ValueToText(值);
  return 文字.empty() ? Text("（空）") : 文字;
}

bool 是空值(const FieldValue& 值) {
  if (std::holds_alternative<std::monostate>(值)) return true;
  const Text* 文字 = std::get_if<Text>(&值);
  return 文字 && 文字->empty();
}

void 报错(处理环境& 环境, const Text& 文字) { 环境.消息框.show(文字, 错误标题, 图标::错误); }

}  // namespace

Text 生成计数语句(处理环境& 环境) {
  Controls& 控件 = 环境.控件;
  Text 计数语句;
  if (控件.checked(单选框_新标准日本语初级全部) == 1) {
    计数语句 = 语句::全部课程计数;
  } else if (控件.checked(单选框_新标准日本语初级上册) == 1) {
    计数语句 = 语句::上册计数;
  } else if (控件.checked(单选框_新标准日本语初级下册) == 1) {
    计数语句 = 语句::下册计数;
  } else if (控件.checked(单选框_自选课文词库) == 1) {
    const Text 起 = 控件.text(编辑框_课文起);
    const Text 止 = 控件.text(编辑框_课文止);
    if (TextToNumber(止) < TextToNumber(起)) {
      环境.消息框.show("课文选择有误，请重新选择。", 错误标题, 图标::错误);
      return {};
    }
    // The box texts go in as they stand: the lesson boxes already normalise themselves on losing focus.
    计数语句 = 语句::课文范围计数前缀 + 起 + 语句::课文范围计数中段 + 止;
  } else if (控件.checked(单选框_易忘词库) == 1) {
    计数语句 = 语句::易忘词计数;
  } else {
    return {};
  }
  环境.状态.SQL语句 = 计数语句;
  return 计数语句;
}

Text 附加分类条件(处理环境& 环境, const Text& 原语句) {
  const bool 单词 = 环境.控件.checked(选择框_单词) == 1;
  const bool 短语 = 环境.控件.checked(选择框_短语) == 1;
  if (单词 && !短语) return 原语句 + 语句::单词条件;
  if (短语 && !单词) return 原语句 + 语句::短语条件;
  return 原语句;
}

void 选词库(处理环境& 环境) {
  程序状态& 状态 = 环境.状态;
  DataSource& 数据源 = 环境.数据源;

  Text 计数语句 = 生成计数语句(环境);
  if (计数语句.empty()) return;
  计数语句 = 附加分类条件(环境, 计数语句);

  状态.记录集句柄 = 数据源.Query(计数语句);
  if (状态.记录集句柄 == 0) {
    // An empty lesson box leaves a hole in the statement; the parser's complaint would not say so.
    const bool 课文范围 = 状态.SQL语句.starts_with(语句::课文范围计数前缀);
    if (课文范围 && (环境.控件.text(编辑框_课文起).empty() || 环境.控件.text(编辑框_课文止).empty()))
      报错(环境, "所选词库无法统计：课文框是空的，请填上起止课文。");
    else
      报错(环境, "所选词库无法统计：" + 原因(数据源));
    return;
  }
  const FieldValue 计数值 = 数据源.ReadField(状态.记录集句柄, 1);
  const std::optional<std::int32_t> 计数 = ValueToInteger(计数值);
  数据源.CloseRecordSet(状态.记录集句柄);
  if (!计数 || *计数 < 0) {
    报错(环境, "所选词库的数量无法识别：" + 值的文字(计数值));
    return;
  }

  // The first "count(*)" becomes "*" (appended piecewise: g++ 12 -O3 misreports string::replace).
  static constexpr char 计数项[] = "count(*)";
  Text 行语句;
  if (const auto 位置 = 计数语句.find(计数项); 位置 != Text::npos)
    行语句.append(计数语句, 0, 位置).append("*").append(计数语句, 位置 + sizeof 计数项 - 1);
  else
    行语句 = 计数语句;

  状态.记录集句柄 = 数据源.Query(行语句);
  if (状态.记录集句柄 == 0) {
    报错(环境, "所选词库的单词无法读取：" + 原因(数据源));
    return;
  }
  // A sheet without the column 序号 still answers the row statement; reading the column by name
  // would then give nothing for every row. Sources that know their columns say so up front.
  if (const std::vector<Text> 列名 = 数据源.ColumnNames(状态.记录集句柄);
      !列名.empty() && std::find(列名.begin(), 列名.end(), 语句::列_序号) == 列名.end()) {
    数据源.CloseRecordSet(状态.记录集句柄);
    报错(环境, Text("所选词库的序号无法读取：工作表中没有名为“") + 语句::列_序号 + "”的列。");
    return;
  }
  // Read into a new list and put it in force only when every row read cleanly, so a failure
  // leaves the previous selection whole. The count stands for the end of the record set; rows
  // beyond the real end (the workbook changed between the two statements) read as the column's
  // empty value and are not kept.
  std::vector<std::int32_t> 序号表;
  序号表.reserve(static_cast<size_t>(std::min<std::int32_t>(*计数, 65536)));
  for (std::int64_t i = 1; i <= *计数; ++i) {
    const FieldValue 值 = 数据源.ReadField(状态.记录集句柄, 语句::列_序号);
    if (const std::optional<std::int32_t> 序号 = ValueToInteger(值)) {
      if (*序号 != 0) 序号表.push_back(*序号);
    } else if (!是空值(值)) {
      数据源.CloseRecordSet(状态.记录集句柄);
      报错(环境, "所选词库中有无法识别的序号：" + 值的文字(值));
      return;
    } else if (!数据源.LastError().empty()) {  // e.g. the sheet has no column 序号
      const Text 说明 = 数据源.LastError();
      数据源.CloseRecordSet(状态.记录集句柄);
      报错(环境, "所选词库的序号无法读取：" + 说明);
      return;
    }
    数据源.MoveNext(状态.记录集句柄);
  }
  数据源.CloseRecordSet(状态.记录集句柄);

  // The caption tells how many words a drill can take, so it counts the serials kept.
  状态.已选总数 = static_cast<std::int32_t>(序号表.size());
  环境.控件.setText(标签_已选数量, NumberToText(状态.已选总数));
  状态.已选序号 = std::move(序号表);
}

}  // namespace velumin
