// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Start-up of the main window: find the workbook in the current directory, connect to it and show
// how many words it holds.
#include <cstdint>
#include <functional>
#include <optional>

#include "core/handler_context.h"

namespace velumin {

// What start-up needs from the file system. The real one asks the operating system; tests pass
// their own, so they need no files.
struct 文件系统 {
  // The current directory as Text; the empty text when it cannot be obtained.
  std::function<Text()> 当前目录;
  // True when a directory entry of that name exists (a file or a directory).
  std::function<bool(const Text& 路径)> 存在;
  // Put between the directory and the workbook's name, always, even after a root's own one.
  Text 分隔符 = "/";
  // The learner's own Velumin folder, where the menu entry starts the program (empty when unknown),
  // and that menu entry as the learner finds it: the missing-workbook message names both, so a
  // program started from anywhere else tells where the word list belongs.
  std::function<Text()> 学习文件夹 = [] { return Text(); };
  Text 菜单项 = Text();
};

// The operating system's own (startup_files_posix.cpp, startup_files_windows.cpp).
文件系统 真实文件系统();

enum class 启动结果 {
  继续运行,  // enter the message loop (with or without a connection)
  结束程序,  // the workbook is missing: clean up and exit with code 0, without the message loop
};

// What start-up learns from the file system and the data source before it tells the user anything.
struct 启动准备 {
  Text 路径;                             // the workbook's full path
  bool 存在 = false;                     // a directory entry of that name exists
  Text 缺少说明;                         // and if not, what the box says (it names the learner's folder)
  bool 已连接 = false;                   // OpenWorkbook succeeded
  OpenFailure 失败 = OpenFailure::None;  // and if not, why
  Text 原因;                             // LastError of the failed open or count
  RecordSetHandle 句柄 = 0;              // the count's record set, closed again; 0 when the count was refused
  std::optional<std::int32_t> 总数;      // the count's integer reading
};

// The file system and data-source half of start-up: no control, message box or program state, so it
// can run on a thread of its own while the window is built (startup_preload.h).
启动准备 准备启动(DataSource& 数据源, const 文件系统& 文件);

// The window half: the program state, the caption of 标签_已选数量 and the message boxes, in the order
// start-up meets them.
启动结果 完成启动(处理环境& 环境, const 启动准备& 准备);

// The creation handler of the main window: both halves in one go.
启动结果 启动(处理环境& 环境, const 文件系统& 文件);

}  // namespace velumin
