// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "drill/navigation.h"

#include <cmath>

#include "core/control_names.h"
#include "core/conversions.h"
#include "drill/prompt_display.h"

namespace velumin {
namespace {

using namespace velumin::控件;

// Only the handlers of a built drill move or read the position; the buttons and the hotkeys are
// live only then, so anything else is a call with nothing to act on.
bool 有背默(const 程序状态& 状态) {
  return 状态.当前位置 >= 1 && static_cast<size_t>(状态.当前位置) <= 状态.背默词表.size();
}

void 显示新位置(处理环境& 环境) {
  显示单词(环境, 环境.状态.当前位置);
  环境.控件.setText(编辑框_显示全部, "");
  环境.控件.setText(标签_背默进度, NumberToText(环境.状态.当前位置) + "/" + NumberToText(行数(环境.状态)));
}

}  // namespace

void 下一个(处理环境& 环境) {
  程序状态& 状态 = 环境.状态;
  if (!有背默(状态)) return;
  // On the last word (compared with the real 行数 within 1e-7, on purpose: see program_state.h),
  // Next wraps to the first.
  if (std::fabs(static_cast<double>(状态.当前位置) - 行数(状态)) <= 1e-7)
    状态.当前位置 = 1;
  else
    ++状态.当前位置;
  显示新位置(环境);
}

void 上一个(处理环境& 环境) {
  程序状态& 状态 = 环境.状态;
  if (!有背默(状态)) return;
  if (状态.当前位置 == 1)
    状态.当前位置 = static_cast<std::int32_t>(std::trunc(行数(状态)));
  else
    --状态.当前位置;
  显示新位置(环境);
}

void 显示全部(处理环境& 环境) {
  const 程序状态& 状态 = 环境.状态;
  if (!有背默(状态)) return;
  const 词条& 词 = 状态.背默词表[static_cast<size_t>(状态.当前位置) - 1];
  struct 行 {
    const char* 标签;
    size_t 字段;  // 1-based
    const char* 结尾;
  };
  static constexpr 行 行们[] = {
      {" 假名：", 3, "\r\n"},
      {" 日文：", 4, "\r\n"},
      {" 词性：[", 5, "]\r\n"},
      {" 中文：", 6, "\r\n"},
  };
  Controls& 控件 = 环境.控件;
  // Starting from a fresh line break each time means revealing twice still shows one copy.
  控件.setText(编辑框_显示全部, "\r\n");
  for (const 行& 一行 : 行们)
    控件.setText(编辑框_显示全部, 控件.text(编辑框_显示全部) + 一行.标签 + 词[一行.字段 - 1] + 一行.结尾);
}

}  // namespace velumin
