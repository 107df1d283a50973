// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// POSIX file access as the file pieces share it: a descriptor closed on every way out, whole-file
// reads and writes on an open descriptor, and I/O errors as XlsError(Io). Not for use outside
// workbook/file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velumin::xls {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

[[noreturn]] void IoError(const std::string& what, int err);

// Opens a regular file for reading and examines it into `st`. Refuses a folder or device and a file
// larger than kMaxWorkbookFileBytes (XlsError(Io)).
int OpenForReading(const std::string& path, struct stat& st);

// Reads the whole open file into bytes, whose storage is reused. The size from fstat only sizes the
// buffer: the bytes actually read decide, so a file that grows or shrinks meanwhile is read as it is.
// Refuses more than kMaxWorkbookFileBytes. `path` names the file in errors.
void ReadAll(int fd, const std::string& path, std::size_t size_hint, std::vector<std::uint8_t>& bytes);

void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path);

}  // namespace velumin::xls
