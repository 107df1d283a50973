// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The start-up load's thread gives way while the toolkit starts. On a machine with two cores it
// otherwise takes time that the GUI thread, the display server and the window manager need at
// launch, and the window comes up later for it, though the load is done long before the window
// waits for it. Once the GUI thread does wait, the load gets its priority back wherever the system
// lets a program raise one: Windows does; Linux lets an unprivileged program only lower it, so
// there the step down is a small one.
#include <cstdint>
#include <mutex>

namespace velumin {

// A thread whose priority was lowered, and what it was before.
struct 降低的线程 {
  std::uintptr_t 线程 = 0;  // the system's name for the thread
  int 原优先级 = 0;         // as the system keeps it
  bool 有效 = false;
};

// The system's half, one file per system.
// The calling thread's priority, a step down; not 有效 where the system refuses.
降低的线程 降低本线程优先级();
// Back to what it was, while the thread still runs; whether the system let us.
bool 恢复线程优先级(const 降低的线程& 线程);
// What 降低本线程优先级 holds on to, given back.
void 放下线程(降低的线程& 线程);
// The calling thread's priority: a larger number runs first.
int 本线程优先级();

class 让路 {
 public:
  让路() = default;
  让路(const 让路&) = delete;
  让路& operator=(const 让路&) = delete;
  ~让路();

  // On the load's thread, first: a step down, unless the GUI thread already waits for it.
  void 开始();
  // On the load's thread, last: from here on nothing touches the thread.
  void 结束();
  // On the GUI thread, as it starts to wait for the load: the load's priority back. Whether the
  // load now runs at the priority it started with (true too when it never stepped down or is done).
  bool 不再让路();

 private:
  std::mutex 锁_;
  降低的线程 线程_;
  bool 在等_ = false, 已结束_ = false;
};

}  // namespace velumin
