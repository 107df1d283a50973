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
  if (io::Observing()) {
    Wait();
    RemoveQuietly(folder_, name);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
    pending_ = std::move(name);
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  changed_.notify_all();
}

void BackgroundRemoval::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !pending_; });
}

void BackgroundRemoval::Work() {
  // This thread's calls run beside the caller's: they are not the caller's to count.
  io::LeaveUnobserved();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || pending_; });
    // What was handed over is removed before the thread ends.
    if (!pending_) return;
    const std::string name = *pending_;
    lock.unlock();
    RemoveQuietly(folder_, name);
    lock.lock();
    pending_.reset();
    changed_.notify_all();
  }
}

}  // namespace velumin::xls
