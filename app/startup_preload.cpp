// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup_preload.h"

#include <utility>

namespace velumin {

预先启动::预先启动(std::unique_ptr<DataSource> 数据源, 文件系统 文件)
    : 数据源_(std::move(数据源)), 文件_(std::move(文件)) {
  结果_ = std::async(std::launch::async, [this] {
    让路_.开始();
    struct 做完 {
      让路& 路;
      ~做完() { 路.结束(); }
    } 做完了{让路_};
    return 准备启动(*数据源_, 文件_);
  });
}

预先启动::~预先启动() {
  // The data source must not go while the work still uses it.
  if (结果_.valid()) {
    让路_.不再让路();
    结果_.wait();
  }
}

启动准备 预先启动::等待() {
  让路_.不再让路();
  return 结果_.get();
}

启动结果 预先启动::启动(处理环境& 环境) { return 完成启动(环境, 等待()); }

}  // namespace velumin
