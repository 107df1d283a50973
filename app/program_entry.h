// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The life of the process, the same for the Qt and the Win32 program: the window with what it needs,
// start-up, the message loop unless start-up ends the program, and on every way out (also an
// exception) the clean-up of the program state, after the window and its connection have gone.
#include <functional>
#include <memory>

#include "app/startup.h"
#include "core/program_state.h"

namespace velumin {

// The main window as the entry sees it; it owns the data source and the message boxes it uses.
class 程序窗口 {
 public:
  virtual ~程序窗口() = default;
  virtual 启动结果 启动() = 0;  // the window's creation event: start-up
  virtual void 运行() = 0;      // show the window and run the message loop until it closes
};

// Returns the exit code.
int 运行程序(程序状态& 状态, const std::function<std::unique_ptr<程序窗口>()>& 造窗口);

}  // namespace velumin
