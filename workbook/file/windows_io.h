// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Windows file access as the file pieces share it (posix_io.h is the POSIX side): UTF-8 paths made
// wide for the system's calls, a handle closed on every way out, whole-file reads and writes on an
// open handle, and I/O errors as XlsError(Io) in the system's own words. Not for use outside
// workbook/file.
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velumin::xls {

// The path as the system's wide calls take it. A path that is not valid UTF-8 is refused
// (XlsError(Io)) rather than guessed at.
std::wstring WidePath(const std::string& utf8);

// The system's text for an error code, in UTF-8.
std::string SystemMessage(DWORD error);

[[noreturn]] void WindowsIoError(const std::string& what, DWORD error = GetLastError());

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE Release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  bool Close() {
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

// Others may read, write, rename and delete while we look: we never stand in a user's way, and the
// fingerprint tells us afterwards whether anything changed.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a regular file for reading and examines it into `info`. Refuses a folder and a file larger
// than kMaxWorkbookFileBytes (XlsError(Io)).
Handle OpenForReading(const std::wstring& wide, const std::string& path, BY_HANDLE_FILE_INFORMATION& info);

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info);

// As their POSIX namesakes: the bytes read decide, not the size hint; more than
// kMaxWorkbookFileBytes is refused.
void ReadAll(HANDLE h, const std::string& path, std::size_t size_hint, std::vector<std::uint8_t>& bytes);
void WriteAll(HANDLE h, std::span<const std::uint8_t> bytes, const std::string& path);

}  // namespace velumin::xls
