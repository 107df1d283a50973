// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread priority on Windows: one step below normal within the process's class. A handle of our
// own keeps the thread reachable for the step back, which Windows always allows.
#include <windows.h>

#include "app/startup_priority.h"

namespace velumin {

降低的线程 降低本线程优先级() {
  HANDLE 句柄 = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &句柄, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return {};
  const int 原值 = GetThreadPriority(句柄);
  if (原值 == THREAD_PRIORITY_ERROR_RETURN || 原值 <= THREAD_PRIORITY_BELOW_NORMAL ||
      !SetThreadPriority(句柄, THREAD_PRIORITY_BELOW_NORMAL)) {
    CloseHandle(句柄);
    return {};
  }
  return {reinterpret_cast<std::uintptr_t>(句柄), 原值, true};
}

bool 恢复线程优先级(const 降低的线程& 线程) {
  return SetThreadPriority(reinterpret_cast<HANDLE>(线程.线程), 线程.原优先级) != 0;
}

void 放下线程(降低的线程& 线程) {
  if (线程.有效) CloseHandle(reinterpret_cast<HANDLE>(线程.线程));
  线程 = {};
}

int 本线程优先级() { return GetThreadPriority(GetCurrentThread()); }

}  // namespace velumin
