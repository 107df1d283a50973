// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup_priority.h"

namespace velumin {

让路::~让路() { 放下线程(线程_); }

void 让路::开始() {
  std::lock_guard 锁(锁_);
  // Too late: the window waits already, and a lowered load would only keep it waiting longer.
  if (在等_ || 已结束_ || 线程_.有效) return;
  线程_ = 降低本线程优先级();
}

void 让路::结束() {
  std::lock_guard 锁(锁_);
  已结束_ = true;
  放下线程(线程_);
}

bool 让路::不再让路() {
  std::lock_guard 锁(锁_);
  在等_ = true;
  if (已结束_ || !线程_.有效) return true;
  return 恢复线程优先级(线程_);
}

}  // namespace velumin
