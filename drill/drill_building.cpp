// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/drill_building.h"

#include <cmath>

#include "core/control_names.h"
#include "core/conversions.h"
#include "core/random.h"
#include "drill/drill_statements.h"
#include "drill/prompt_display.h"

namespace velumin {
namespace {

using namespace velumin::控件;

void 要求正数(处理环境& 环境) { 环境.消息框.show("默写数必须是正数，请重新输入。", "错误", 图标::错误); }

bool 是空行(const 词条& 词) {
  for (const Text& 字段 : 词)
    if (!字段.empty()) return false;
  return true;
}

}  // namespace

bool 随机抽取序号(处理环境& 环境, const std::vector<std::int32_t>& 池, std::int32_t 抽取数) {
  if (抽取数 < 0) {
    要求正数(环境);
    return false;
  }
  // A copy: drawing in place would leave the moved elements doubled in 已选序号.
  std::vector<std::int32_t> 剩余(池);
  auto m = static_cast<std::int64_t>(剩余.size());
  if (m < 抽取数) {
    环境.消息框.show("默写数大于词库数量，请重新选择。", "错误", 图标::错误);
    return false;
  }
  std::vector<std::int32_t> 抽取(static_cast<size_t>(抽取数), 0);
  for (std::int32_t i = 1; i <= 抽取数; ++i) {
    ReseedFromClock();
    const std::int32_t r = RandomInRange(1, static_cast<std::int32_t>(m));
    抽取[static_cast<size_t>(i) - 1] = 剩余[static_cast<size_t>(r) - 1];
    剩余[static_cast<size_t>(r) - 1] = 剩余[static_cast<size_t>(m) - 1];
    --m;
  }
  环境.状态.抽取序号 = std::move(抽取);
  return true;
}

void 背默(处理环境& 环境) {
  程序状态& 状态 = 环境.状态;
  Controls& 控件 = 环境.控件;
  DataSource& 数据源 = 环境.数据源;

  if (状态.已选序号.empty()) {
    环境.消息框.show("请先选择词库。", "提示：", 图标::感叹号);
    return;
  }

  const bool 随机 = 控件.checked(单选框_随机抽取) == 1;
  if (随机) {
    const double 读数 = std::trunc(TextToNumber(控件.text(编辑框_随机背默抽取数)));
    if (!(读数 >= 0 && 读数 <= 2147483647.0)) {  // negative, or beyond 32 bits
      要求正数(环境);
      return;
    }
    if (!随机抽取序号(环境, 状态.已选序号, static_cast<std::int32_t>(读数))) return;
    if (状态.抽取序号.empty()) return;
  }
  const std::vector<std::int32_t>& 来源 = 随机 ? 状态.抽取序号 : 状态.已选序号;
  const size_t n = 来源.size();

  // Filled aside and put in force only at the end, so a drill that read nothing at all leaves the
  // previous one usable.
  std::vector<词条> 词表(n);
  std::vector<std::optional<std::int32_t>> 序号们(n);
  bool 全空 = true;
  Text 失败原因;
  for (size_t i = 0; i < n; ++i) {
    状态.SQL语句 = 语句::单词语句前缀 + NumberToText(来源[i]);
    状态.记录集句柄 = 数据源.Query(状态.SQL语句);
    if (状态.记录集句柄 == 0) 失败原因 = 数据源.LastError();
    for (int j = 1; j <= 8; ++j)
      词表[i][static_cast<size_t>(j) - 1] = ValueToText(数据源.ReadField(状态.记录集句柄, j));
    数据源.CloseRecordSet(状态.记录集句柄);
    if (!是空行(词表[i])) {
      全空 = false;
      序号们[i] = 来源[i];  // the serial the row answered to: what its marks are built from
    }
  }
  if (全空) {
    环境.消息框.show(
        "一个单词也没有读到，背默未能开始：" + (失败原因.empty() ? Text("词汇表中没有这些序号。") : 失败原因),
        "错误", 图标::错误);
    return;
  }

  状态.背默词表 = std::move(词表);
  状态.背默序号 = std::move(序号们);
  状态.当前位置 = 1;
  控件.setText(标签_背默进度, NumberToText(状态.当前位置) + "/" + NumberToText(static_cast<double>(n)));
  显示单词(环境, 1);
  for (const char* 按钮 : {按钮_下一个, 按钮_上一个, 按钮_显示全部, 按钮_删除易忘词库, 按钮_加入易忘词库})
    控件.setDisabled(按钮, 0);
}

}  // namespace velumin
