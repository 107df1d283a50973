// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Start-up's work on the workbook (finding, opening and counting it), begun on a thread of its own
// from the first line of main, so that the workbook loads while the toolkit starts and the window is
// built. The window's start-up waits for it and then does the rest on the GUI thread, as if it had
// done everything itself: the data source is only ever called by one thread at a time, the worker's
// calls all before the wait returns, and every other call after it. Until the window waits, the
// work runs a step below the GUI thread's priority (app/startup_priority.h).
#include <future>
#include <memory>

#include "app/startup.h"
#include "app/startup_priority.h"
#include "core/data_source.h"

namespace velumin {

class 预先启动 {
 public:
  // Starts the work at once.
  预先启动(std::unique_ptr<DataSource> 数据源, 文件系统 文件);
  // Waits for the work if nobody has, then closes the data source.
  ~预先启动();
  预先启动(const 预先启动&) = delete;
  预先启动& operator=(const 预先启动&) = delete;

  // The data source, for the window to hold on to; call nothing on it before 等待 has returned.
  DataSource& 数据源() const { return *数据源_; }

  // Waits for the work and gives what it learnt; an exception of the work comes out here. Once.
  启动准备 等待();

  // The window's creation handler: waits, then the window half of start-up.
  启动结果 启动(处理环境& 环境);

 private:
  std::unique_ptr<DataSource> 数据源_;
  文件系统 文件_;
  让路 让路_;  // the load gives way to the toolkit's start until the window waits for it
  std::future<启动准备> 结果_;
};

}  // namespace velumin
