// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Removes a file from one folder on a thread of its own, so that a save returns before its old
// version is gone: on a disk that discards freed blocks, the removal waits on the device for as
// long as the save's own work takes. Not for use outside workbook/file.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "workbook/file/file_io.h"

namespace velumin::xls {

class BackgroundRemoval {
 public:
  // The folder must outlive this object.
  explicit BackgroundRemoval(const io::Folder& folder) : folder_(folder) {}
  // Waits for the removal handed over.
  ~BackgroundRemoval();
  BackgroundRemoval(const BackgroundRemoval&) = delete;
  BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

  // Removes `name` quietly, as RemoveQuietly does, once the removal handed over before it is done;
  // the thread starts with the first name. While calls are observed (tests), it removes it at once
  // on the caller's thread, so that the observed calls keep their order.
  void Remove(std::string name);
  // Returns once the name handed over has been dealt with.
  void Wait();

 private:
  void Work();

  const io::Folder& folder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> pending_;  // until it is removed
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace velumin::xls
