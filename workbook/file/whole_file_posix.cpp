// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "workbook/file/posix_io.h"
#include "workbook/file/workbook_file.h"

namespace velumin::xls {

// strerror gives the system's text for `err`, and the result is always thrown as XlsError(Io).
void IoError(const std::string& what, int err) {
  throw XlsError(XlsErrorCode::Io, what + ": " + std::strerror(err));
}

void ReadAll(int fd, const std::string& path, std::size_t size_hint, std::vector<std::uint8_t>& bytes) {
  // One byte of room past the expected end, so that reaching the end takes no second buffer.
  bytes.resize(size_hint + 1);
  std::size_t done = 0;
  while (true) {
    // The buffer is full, so the file is longer than the hint: it grows by half, at least 64 KiB.
    // For example, a 1001-byte buffer grows to 66537.
    if (done == bytes.size()) bytes.resize(bytes.size() + std::max<std::size_t>(bytes.size() / 2, 65536));
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError("cannot read " + path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    // Checked after each read, so a file that grows past the limit while being read stops at the
    // first read that crosses it.
    if (done > kMaxWorkbookFileBytes) throw XlsError(XlsErrorCode::Io, path + " is too large to be a workbook");
  }
  // Drops the spare room: 1000 bytes read into a 1001-byte buffer leave 1000.
  bytes.resize(done);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
  // interrupted write is retried.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError("cannot write " + path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

int OpenForReading(const std::string& path, struct stat& st) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) IoError("cannot open " + path, errno);
  // fstat works on the descriptor, not the path, so the checks below concern the file actually
  // opened.
  if (::fstat(fd.get(), &st) != 0) IoError("cannot examine " + path, errno);
  if (!S_ISREG(st.st_mode)) throw XlsError(XlsErrorCode::Io, path + " is not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxWorkbookFileBytes)
    throw XlsError(XlsErrorCode::Io, path + " is too large to be a workbook");
  // The descriptor is released from the Fd to the caller only once every check has passed.
  return fd.Release();
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  struct stat st;
  Fd fd(OpenForReading(name, st));
  std::vector<std::uint8_t> bytes;
  // st_size is only a hint: ReadAll reads past it and checks the size limit itself.
  ReadAll(fd.get(), name, static_cast<std::size_t>(st.st_size), bytes);
  return bytes;
}

void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = path.string();
  // O_EXCL with O_NOFOLLOW refuses any existing name, a link included, and EEXIST then yields
  // "will not overwrite".
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) IoError((errno == EEXIST ? "will not overwrite " : "cannot create ") + name, errno);
  // On any failure after creation the name is unlinked; it is this call's own file, since O_EXCL
  // created it. fsync runs before close so the bytes are on disk when the call returns.
  try {
    WriteAll(fd.get(), bytes, name);
    if (::fsync(fd.get()) != 0) IoError("cannot write " + name, errno);
    if (::close(fd.Release()) != 0) IoError("cannot write " + name, errno);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
}

void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = path.string();
  // O_TRUNC rewrites the existing file in place, following a link at `path`, with no fsync.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) IoError("cannot create " + name, errno);
  WriteAll(fd.get(), bytes, name);
  if (::close(fd.Release()) != 0) IoError("cannot write " + name, errno);
}

}  // namespace velumin::xls
