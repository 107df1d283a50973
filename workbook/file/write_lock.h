// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One writer at a time per workbook, across processes. A writer holds the lock from its check for
// outside edits until its new version is renamed into place and the folder flushed, so no other
// writer can check the old file and then replace the new one with a copy of the old content.
//
// The lock is an advisory lock on a lock file beside the workbook: "." + the workbook's file name +
// ".lock", in the folder of the file that a save replaces (a symbolic link's final target), e.g.
// ".新标准日本语初级词汇表.xls.lock". Every path that reaches the same workbook reaches the same lock
// file. The lock file is created on first use and never deleted: removing it while another process
// holds or waits for its lock would let a third process lock a fresh file of the same name, and two
// writers would both believe they hold the turn. (A lock file that someone else deletes or replaces
// is noticed and the lock taken anew on the file that now stands there.) Readers take no lock:
// a save replaces the file whole, so a reader sees the old or the new version.
//
// The POSIX implementation uses flock() on the open lock file, which is released when the process
// ends however it ends; a Windows implementation takes LockFileEx on the same file name.
#include <chrono>
#include <string>

#include "workbook/xls_error.h"

namespace velumin::xls {

// How long a writer waits for its turn before it gives up: far longer than one save takes.
inline constexpr std::chrono::milliseconds kWriteLockWait{5000};

// The lock file of the workbook at `workbook_path`.
std::string WriteLockPath(const std::string& workbook_path);

class WriteLock {
 public:
  // Takes the lock of the workbook at `workbook_path`, waiting up to `wait` while another writer
  // holds it. Throws XlsError(Busy) when the wait runs out, XlsError(Io) when the lock file cannot
  // be opened or created (a folder we may not write, a symbolic link planted at its name ...).
  explicit WriteLock(const std::string& workbook_path, std::chrono::milliseconds wait = kWriteLockWait);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the lock file's HANDLE
#else
  int fd_ = -1;
#endif
};

}  // namespace velumin::xls
