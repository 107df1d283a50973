// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The write lock, the same on every system: the calls it makes are file_io.h's.
#include "workbook/file/write_lock.h"

#include <algorithm>
#include <thread>

#include "workbook/file/file_names.h"
#include "workbook/file/file_policy.h"

namespace velumin::xls {

std::string WriteLockPath(const std::string& workbook_path) {
  return HiddenNameBeside(SaveTarget(workbook_path), ".lock");
}

WriteLock::WriteLock(const std::string& workbook_path, std::chrono::milliseconds wait)
    : workbook_(workbook_path) {
  Take(wait);
}

WriteLock::WriteLock(const WorkbookFile& workbook, std::chrono::milliseconds wait) : workbook_(workbook) {
  Take(wait);
}

void WriteLock::Take(std::chrono::milliseconds wait) {
  const io::Folder& folder = workbook_.held_->folder;
  shown_ = HiddenNameBeside(workbook_.real_path(), ".lock");
  name_ = BaseOf(shown_);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  // Waits a little, or gives up once the wait has run out.
  auto wait_or_give_up = [&] {
    if (std::chrono::steady_clock::now() >= deadline)
      throw XlsError(XlsErrorCode::Busy, "another program keeps the write lock " + shown_);
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  };
  while (true) {
    io::File file;
    io::Error e = Retrying([&] { return io::Open(folder, name_, io::OpenMode::Lock, file); });
    // Someone else's lock file that we may only read still takes a local lock.
    if (io::Refused(e))
      e = Retrying([&] { return io::Open(folder, name_, io::OpenMode::LockReadOnly, file); });
    if (io::Busy(e)) {  // being deleted by its last holder: it is gone in a moment
      wait_or_give_up();
      continue;
    }
    if (e) IoError("cannot open the write lock " + shown_, e);
    io::Info held;
    if (const io::Error e2 = Retrying([&] { return io::Examine(file, held); })) {
      Abandon(file);
      IoError("cannot examine the write lock " + shown_, e2);
    }
    if (held.kind != io::Info::Kind::Regular)  // a FIFO or device planted there: not ours to remove
      throw XlsError(XlsErrorCode::Io, "cannot open the write lock " + shown_ + ": not a plain file");
    while (const io::Error e2 = Retrying([&] { return io::TryLock(file); })) {
      if (io::NoLocks(e2)) {
        // Nobody can hold a lock here, so the file is nobody's: it goes, and the save is refused.
        RemoveHeld(file);
        throw XlsError(XlsErrorCode::NoLocks, "the write lock " + shown_ + " cannot be taken: no locks here");
      }
      if (!io::Busy(e2)) {
        Abandon(file);
        IoError("cannot take the write lock " + shown_, e2);
      }
      wait_or_give_up();
    }
    // The lock counts only on the file that stands under the name now: one removed by its holder,
    // or by anyone else, while we waited no longer excludes anybody.
    io::Info named;
    if (Retrying([&] { return io::ExamineName(folder, name_, named); }) == 0 && named.device == held.device &&
        named.inode == held.inode) {
      file_ = std::move(file);
      return;
    }
    wait_or_give_up();
  }
}

// The name goes while we still hold the lock: a waiter that gets the lock next sees that the name
// no longer leads to its file and starts over on a fresh one. Only a file we hold is removed (or,
// where no locks exist, the file we opened).
void WriteLock::RemoveHeld(const io::File& file) const {
  const io::Folder& folder = workbook_.held_->folder;
  // A call that fails is tried once more; what still fails leaves the file to the next writer.
  for (int attempt = 0; attempt < 2; ++attempt) {
    io::Info held, named;
    if (Retrying([&] { return io::Examine(file, held); }) != 0) continue;
    const io::Error e = Retrying([&] { return io::ExamineName(folder, name_, named); });
    if (io::Missing(e)) return;
    if (e) continue;
    if (named.device == held.device && named.inode == held.inode) RemoveQuietly(folder, name_);
    return;
  }
}

void WriteLock::Abandon(const io::File& file) const {
  // A writer that fails leaves nothing behind: the lock file goes too, if we can take its lock to
  // remove it safely; else whoever holds it removes it.
  if (Retrying([&] { return io::TryLock(file); }) == 0) RemoveHeld(file);
}

WriteLock::~WriteLock() {
  RemoveHeld(file_);
  // Closing releases the lock.
  (void)io::Close(file_);
}

}  // namespace velumin::xls
