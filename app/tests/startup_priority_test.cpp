// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup_priority.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace velumin {
namespace {

// The load's thread steps down when it starts, unless the window waits already, and steps back up
// once the window waits, wherever the system lets it; the window's thread keeps its own.
TEST(GivingWay, StepsDownUntilTheWindowWaitsForTheLoad) {
  for (const bool 先等 : {false, true}) {
    SCOPED_TRACE(先等 ? "the window waits before the load starts" : "the load starts first");
    让路 路;
    const int 窗口的 = 本线程优先级();
    int 之前 = 0, 让时 = 0, 之后 = 0;
    std::promise<void> 开始了, 可以走, 可以开始;
    std::thread 加载([&] {
      可以开始.get_future().wait();
      之前 = 本线程优先级();
      路.开始();
      让时 = 本线程优先级();
      开始了.set_value();
      可以走.get_future().wait();
      之后 = 本线程优先级();
      路.结束();
    });
    bool 恢复了 = false;
    if (先等) {
      恢复了 = 路.不再让路();
      可以开始.set_value();
      开始了.get_future().wait();
    } else {
      可以开始.set_value();
      开始了.get_future().wait();
      恢复了 = 路.不再让路();
    }
    可以走.set_value();
    加载.join();
    EXPECT_EQ(本线程优先级(), 窗口的);
    if (先等) {
      EXPECT_TRUE(恢复了);
      EXPECT_EQ(让时, 之前);
      EXPECT_EQ(之后, 之前);
      continue;
    }
    EXPECT_LT(让时, 之前);
#ifdef _WIN32
    EXPECT_TRUE(恢复了);  // Windows always lets a program raise its own threads again
#endif
    // Where the system does not let us raise it again, the load finishes a step down.
    EXPECT_EQ(之后, 恢复了 ? 之前 : 让时);
  }
}

}  // namespace
}  // namespace velumin
