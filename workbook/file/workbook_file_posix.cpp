// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/workbook_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "workbook/file/file_names.h"
#include "workbook/file/posix_io.h"

namespace velumin::xls {

namespace {

FileFingerprint FromStat(const struct stat& st) {
  FileFingerprint fp;
  fp.size = static_cast<std::uint64_t>(st.st_size);
  fp.mtime_sec = st.st_mtim.tv_sec;
  fp.mtime_nsec = st.st_mtim.tv_nsec;
  fp.device = st.st_dev;
  fp.inode = st.st_ino;
  return fp;
}

bool SameStat(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// True when the mode bits give us no write permission. Root passes every permission check, but a
// workbook the user made read-only is still theirs to protect, so the bits decide.
bool ModeForbidsWriting(const struct stat& st) {
  if (::geteuid() == st.st_uid || ::geteuid() == 0) return (st.st_mode & S_IWUSR) == 0;
  return false;  // left to access()
}

}  // namespace

std::string SaveTarget(const std::string& path) {
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) IoError("cannot follow the link " + path, errno);
  std::string target(resolved);
  std::free(resolved);
  return target;
}

void ReadFileSnapshot(const std::string& path, FileSnapshot& into) {
  // Someone may be writing the file while we read it: read until the file stood still throughout.
  for (int attempt = 0; attempt < 5; ++attempt) {
    struct stat before;
    Fd fd(OpenForReading(path, before));
    ReadAll(fd.get(), path, static_cast<std::size_t>(before.st_size), into.bytes);
    struct stat after;
    if (::fstat(fd.get(), &after) != 0) IoError("cannot examine " + path, errno);
    struct stat now;
    const bool same_name = ::stat(path.c_str(), &now) == 0 && now.st_dev == after.st_dev && now.st_ino == after.st_ino;
    if (SameStat(before, after) && same_name && into.bytes.size() == static_cast<std::uint64_t>(after.st_size)) {
      into.fingerprint = FromStat(after);
      into.fingerprint.content_hash = ContentHash(into.bytes);
      return;
    }
  }
  throw XlsError(XlsErrorCode::Io, path + " keeps changing while it is read");
}

FileSnapshot ReadFileSnapshot(const std::string& path) {
  FileSnapshot snap;
  ReadFileSnapshot(path, snap);
  return snap;
}

bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint, FileSnapshot& scratch,
                   bool* content_read) {
  if (content_read) *content_read = false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  FileFingerprint now = FromStat(st);
  now.content_hash = fingerprint.content_hash;
  if (!(now == fingerprint)) return true;
  // Same size, time and identity: only the content can tell a rewrite that restored the time.
  try {
    ReadFileSnapshot(path, scratch);
  } catch (const XlsError&) {
    return true;
  }
  if (content_read) *content_read = true;
  return !(scratch.fingerprint == fingerprint);
}

bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint) {
  FileSnapshot scratch;
  return ChangedOnDisk(path, fingerprint, scratch);
}

FileFingerprint SaveAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = SaveTarget(path);
  const std::string folder = FolderOf(target);

  struct stat old;
  bool exists = true;
  if (::stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) IoError("cannot examine " + target, errno);
    exists = false;
  }
  if (exists) {
    if (!S_ISREG(old.st_mode)) throw XlsError(XlsErrorCode::Io, target + " is not a regular file");
    if (ModeForbidsWriting(old) || ::access(target.c_str(), W_OK) != 0)
      throw XlsError(XlsErrorCode::Io, target + " is read-only");
  }
  struct stat dir;
  if (::stat(folder.c_str(), &dir) != 0) IoError("cannot examine the folder " + folder, errno);
  if (!S_ISDIR(dir.st_mode)) throw XlsError(XlsErrorCode::Io, folder + " is not a folder");
  if (ModeForbidsWriting(dir) || ::access(folder.c_str(), W_OK | X_OK) != 0)
    throw XlsError(XlsErrorCode::Io, "the folder " + folder + " is not writable");

  // A hidden, unique name beside the target (mkostemps opens it with O_EXCL).
  std::string temp = HiddenNameBeside(target, ".XXXXXX.tmp");
  Fd fd(::mkostemps(temp.data(), 4, O_CLOEXEC));
  if (fd.get() < 0) IoError("cannot create a file in " + folder, errno);

  FileFingerprint result;
  try {
    WriteAll(fd.get(), bytes, temp);
    if (exists) {
      // Owner and group first: changing them may clear set-id bits that the mode then restores.
      if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) (void)::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
      if (::fchmod(fd.get(), old.st_mode & 07777) != 0) IoError("cannot set the permissions of " + temp, errno);
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      if (::fchmod(fd.get(), 0666 & ~mask) != 0) IoError("cannot set the permissions of " + temp, errno);
    }
    if (::fsync(fd.get()) != 0) IoError("cannot flush " + temp + " to disk", errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) IoError("cannot examine " + temp, errno);
    result = FromStat(st);
    if (::close(fd.Release()) != 0) IoError("cannot write " + temp, errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) IoError("cannot replace " + target, errno);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  result.content_hash = ContentHash(bytes);

  // The rename is done; flushing the folder makes it survive a power cut.
  Fd dfd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() < 0) IoError("saved " + target + ", but cannot open its folder to flush it", errno);
  if (::fsync(dfd.get()) != 0 && errno != EINVAL)
    IoError("saved " + target + ", but cannot flush its folder to disk", errno);
  return result;
}

}  // namespace velumin::xls
