// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The write lock on POSIX systems: flock() on the lock file. flock locks belong to the open file,
// not to the process, so two data sources in one process exclude each other too, and the kernel
// drops the lock when a holder dies. On NFS Linux maps flock to byte-range locks, which need a
// descriptor open for writing: the lock file is opened read-write where we may.
#include "workbook/file/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "workbook/file/file_names.h"
#include "workbook/file/posix_io.h"
#include "workbook/file/workbook_file.h"

namespace velumin::xls {

namespace {

int OpenLockFile(const std::string& path) {
  while (true) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Someone else's lock file that we may only read still takes a local lock.
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

std::string WriteLockPath(const std::string& workbook_path) {
  return HiddenNameBeside(SaveTarget(workbook_path), ".lock");
}

WriteLock::WriteLock(const std::string& workbook_path, std::chrono::milliseconds wait) {
  const std::string path = WriteLockPath(workbook_path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  // Waits a little, or gives up once the wait has run out.
  auto wait_or_give_up = [&] {
    if (std::chrono::steady_clock::now() >= deadline)
      throw XlsError(XlsErrorCode::Busy, "another program keeps the write lock " + path);
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  };
  while (true) {
    Fd fd(OpenLockFile(path));
    if (fd.get() < 0) IoError("cannot open the write lock " + path, errno);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) IoError("cannot take the write lock " + path, errno);
      wait_or_give_up();
    }
    // The lock counts only on the file that stands under the name now: one removed or replaced
    // while we waited no longer excludes anybody.
    struct stat held, named;
    if (::fstat(fd.get(), &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd.Release();
      return;
    }
    wait_or_give_up();
  }
}

WriteLock::~WriteLock() {
  // Closing the last descriptor of the open file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace velumin::xls
