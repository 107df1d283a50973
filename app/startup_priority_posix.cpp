// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread priority on Linux: the nice value, which Linux keeps for each thread (by its thread id).
// Five steps: the load still has most of a core where it competes with another busy program, and
// an unprivileged program cannot take the step back.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/startup_priority.h"

namespace velumin {

namespace {

constexpr int 步数 = 5;
constexpr int 最低 = 19;

}  // namespace

降低的线程 降低本线程优先级() {
  const pid_t 线程 = gettid();
  errno = 0;
  const int 原值 = getpriority(PRIO_PROCESS, static_cast<id_t>(线程));
  if (原值 == -1 && errno != 0) return {};
  if (原值 >= 最低 || setpriority(PRIO_PROCESS, static_cast<id_t>(线程), std::min(原值 + 步数, 最低)) != 0)
    return {};
  return {static_cast<std::uintptr_t>(线程), 原值, true};
}

bool 恢复线程优先级(const 降低的线程& 线程) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(线程.线程), 线程.原优先级) == 0;
}

void 放下线程(降低的线程& 线程) { 线程 = {}; }

int 本线程优先级() { return -getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

}  // namespace velumin
