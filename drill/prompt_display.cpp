// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/prompt_display.h"

#include "core/control_names.h"
#include "core/random.h"

namespace velumin {
namespace {

using namespace velumin::控件;

enum class 显示方式 { 日文, 假名, 中文, 混合中文 };

显示方式 选择显示方式(const Controls& 控件) {
  if (控件.checked(单选框_显示日文) == 1) return 显示方式::日文;
  if (控件.checked(单选框_显示假名) == 1) return 显示方式::假名;
  if (控件.checked(单选框_显示中文) == 1) return 显示方式::中文;
  // 单选框_混合 is whatever remains; each display draws afresh.
  ReseedFromClock();
  switch (RandomInRange(1, 3)) {
    case 1:
      return 显示方式::日文;
    case 2:
      return 显示方式::假名;
    default:
      return 显示方式::混合中文;
  }
}

}  // namespace

void 显示单词(处理环境& 环境, std::int32_t 行) {
  const std::vector<词条>& 词表 = 环境.状态.背默词表;
  if (行 < 1 || static_cast<size_t>(行) > 词表.size()) return;  // no caller passes such a row
  const 词条& 词 = 词表[static_cast<size_t>(行) - 1];
  const Text& 假名 = 词[2];
  const Text& 日文 = 词[3];
  const Text& 中文 = 词[5];
  const Text& 易忘 = 词[7];

  Controls& 控件 = 环境.控件;
  控件.setText(标签_易忘词, "");
  auto 显示 = [&](const char* 类型, const Text& 提示) {
    控件.setText(标签_显示类型, 类型);
    控件.setText(编辑框_显示, 提示);
  };
  switch (选择显示方式(控件)) {
    case 显示方式::日文:
      if (!日文.empty())
        显示("日文", 日文);
      else
        显示("假名", 假名);
      break;
    case 显示方式::假名:
      显示("假名", 假名);
      break;
    case 显示方式::中文:
      显示("中文", 中文.empty() ? Text(">>>>无中文翻译<<<<") : 中文);
      break;
    case 显示方式::混合中文:
      // Unlike the Chinese display, the mix falls back to the kana and keeps the caption 中文.
      显示("中文", 中文.empty() ? 假名 : 中文);
      break;
  }
  if (易忘 == "1") 控件.setText(标签_易忘词, "已加入易忘词库");
}

}  // namespace velumin
