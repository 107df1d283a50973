// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/program_entry.h"

namespace velumin {

int 运行程序(程序状态& 状态, const std::function<std::unique_ptr<程序窗口>()>& 造窗口) {
  struct 清理 {
    程序状态& 状态;
    ~清理() { 清理程序状态(状态); }
  } 清理程序{状态};
  const std::unique_ptr<程序窗口> 窗口 = 造窗口();  // goes before the clean-up
  if (窗口->启动() == 启动结果::结束程序) return 0;
  窗口->运行();
  return 0;
}

}  // namespace velumin
