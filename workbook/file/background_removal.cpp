// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/background_removal.h"

#include "workbook/file/file_policy.h"

namespace velumin::xls {

BackgroundRemoval::~BackgroundRemoval() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void BackgroundRemoval::Remove(std::string name) {
  {
    std::lock_guard lock(mutex_);
    names_.push_back(std::move(name));
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  changed_.notify_all();
}

void BackgroundRemoval::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return names_.empty() && !busy_; });
}

void BackgroundRemoval::Work() {
  // This thread's calls run beside the caller's: they are not the caller's to count.
  io::LeaveUnobserved();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !names_.empty(); });
    // What was handed over is removed before the thread ends.
    if (names_.empty()) return;
    const std::string name = std::move(names_.front());
    names_.pop_front();
    busy_ = true;
    lock.unlock();
    RemoveQuietly(folder_, name);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace velumin::xls
