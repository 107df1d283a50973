// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Removes files from one folder on a thread of its own, so that a save returns before its old
// version is gone: on a disk that discards freed blocks, the removal waits on the device for as
// long as the save's own work takes. Not for use outside workbook/file.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "workbook/file/file_io.h"

namespace velumin::xls {

class BackgroundRemoval {
 public:
  // The folder must outlive this object.
  explicit BackgroundRemoval(const io::Folder& folder) : folder_(folder) {}
  // Waits for the removals handed over.
  ~BackgroundRemoval();
  BackgroundRemoval(const BackgroundRemoval&) = delete;
  BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

  // Removes `name` quietly, as RemoveQuietly does, soon; the thread starts with the first name.
  void Remove(std::string name);
  // Returns once every name handed over has been dealt with.
  void Wait();

 private:
  void Work();

  const io::Folder& folder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> names_;
  bool busy_ = false;  // a name is being removed
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace velumin::xls
