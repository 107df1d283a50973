// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The write lock on Windows: LockFileEx on the lock file (write_lock_posix.cpp is the POSIX side).
// The lock belongs to the handle, so two data sources in one process exclude each other too, and
// the system drops it when the holder's handle closes, however the process ends. The lock file is
// opened with delete sharing, so that a lock file someone removes is noticed as on POSIX systems.
#include <windows.h>

#include <algorithm>
#include <thread>

#include "workbook/file/file_names.h"
#include "workbook/file/windows_io.h"
#include "workbook/file/workbook_file.h"
#include "workbook/file/write_lock.h"

namespace velumin::xls {

namespace {

HANDLE OpenLockFile(const std::wstring& path) {
  // A reparse point planted at the name is opened as itself, not followed, and refused below.
  const DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, flags, nullptr);
  // Someone else's lock file that we may only read still takes a local lock.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  return h;
}

bool SameFile(HANDLE held, const std::wstring& path) {
  Handle named(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION a, b;
  return named.ok() && GetFileInformationByHandle(held, &a) && GetFileInformationByHandle(named.get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

std::string WriteLockPath(const std::string& workbook_path) {
  return HiddenNameBeside(SaveTarget(workbook_path), ".lock");
}

WriteLock::WriteLock(const std::string& workbook_path, std::chrono::milliseconds wait) {
  const std::string path = WriteLockPath(workbook_path);
  const std::wstring wide = WidePath(path);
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
    Handle h(OpenLockFile(wide));
    if (!h.ok()) WindowsIoError("cannot open the write lock " + path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info)) WindowsIoError("cannot examine the write lock " + path);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
      throw XlsError(XlsErrorCode::Io, "cannot open the write lock " + path + ": not a plain file");
    while (true) {
      OVERLAPPED whole{};
      if (LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) break;
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
        WindowsIoError("cannot take the write lock " + path, error);
      wait_or_give_up();
    }
    // The lock counts only on the file that stands under the name now: one removed or replaced
    // while we waited no longer excludes anybody.
    if (SameFile(h.get(), wide)) {
      handle_ = h.Release();
      return;
    }
    wait_or_give_up();
  }
}

WriteLock::~WriteLock() {
  // Closing the handle releases the lock.
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace velumin::xls
