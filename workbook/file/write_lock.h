// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One writer at a time per workbook, across processes. A writer holds the lock from its check for
// outside edits until its new version is renamed into place and the folder flushed, so no other
// writer can check the old file and then replace the new one with a copy of the old content.
//
// The lock is an advisory lock (flock, on Windows LockFileEx) on a lock file beside the workbook:
// "." + the workbook's file name + ".lock", in the folder of the file that a save replaces (a
// symbolic link's final target), e.g. ".新标准日本语初级词汇表.xls.lock". Every path that reaches the
// same workbook reaches the same lock file. The system drops the lock when its holder's file closes,
// however the process ends. Readers take no lock: a save replaces the file whole, so a reader sees
// the old or the new version.
//
// The holder removes the lock file while it still holds the lock, so nothing stays beside the
// workbook. A waiter that then gets the lock finds that the name no longer leads to the file it
// locked (another device or inode, or no file), opens the name afresh and waits again, within the
// same bounded wait. The same check notices a lock file that someone else deletes or replaces. A
// lock file left by a crash is taken and removed by the next writer.
#include <chrono>
#include <memory>
#include <string>

#include "workbook/file/file_io.h"
#include "workbook/file/workbook_file.h"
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
  // be opened or created (a folder we may not write, a symbolic link, FIFO or device planted at
  // its name ...), XlsError(NoLocks), leaving no lock file, where the file system keeps no locks.
  explicit WriteLock(const std::string& workbook_path, std::chrono::milliseconds wait = kWriteLockWait);
  // The same for an open workbook: beside the file it was opened on.
  explicit WriteLock(const WorkbookFile& workbook, std::chrono::milliseconds wait = kWriteLockWait);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  void Take(std::chrono::milliseconds wait);
  void RemoveHeld(const io::File& file) const;
  void Abandon(const io::File& file) const;

  WorkbookFile workbook_;
  std::string name_;   // of the lock file, in the workbook's folder
  std::string shown_;  // its path, for messages
  io::File file_;
};

}  // namespace velumin::xls
