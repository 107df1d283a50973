// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The file calls on POSIX systems (windows_io.cpp is the Windows side): one system call each,
// relative to a folder's descriptor, with the tests' injected faults as errno values.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "workbook/file/file_io.h"

namespace velumin::xls::io {

namespace {

// The injected fault as the system would report it; a short transfer is not an error.
Error Injected(Fault f) {
  switch (f) {
    case Fault::Io:
      return EIO;
    case Fault::NoSpace:
      return ENOSPC;
    case Fault::Access:
      return EACCES;
    case Fault::Interrupted:
      return EINTR;
    case Fault::NoLocks:
      return ENOLCK;
    case Fault::Unsupported:
      return EINVAL;
    case Fault::Short:
    case Fault::None:
      return 0;
  }
  return 0;
}

int At(const Folder& folder) { return folder.handle.ok() ? static_cast<int>(folder.handle.get()) : AT_FDCWD; }
int Fd(const File& file) { return static_cast<int>(file.get()); }

Error Result(int r) { return r == 0 ? 0 : errno; }

void FromStat(const struct stat& st, Info& out) {
  out.kind = S_ISREG(st.st_mode)   ? Info::Kind::Regular
             : S_ISDIR(st.st_mode) ? Info::Kind::Folder
             : S_ISLNK(st.st_mode) ? Info::Kind::Link
                                   : Info::Kind::Other;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.mtime_sec = st.st_mtim.tv_sec;
  out.mtime_nsec = st.st_mtim.tv_nsec;
  out.ctime_sec = st.st_ctim.tv_sec;
  out.ctime_nsec = st.st_ctim.tv_nsec;
  out.mode = st.st_mode & 07777;
  out.uid = st.st_uid;
  out.gid = st.st_gid;
}

// The process's umask, read without changing it: setting it to read it would race with every
// other thread that creates a file meanwhile. Where it cannot be read, the usual 022.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  return 022;
}

// Extended attributes whose loss would change who may use the file: the access list above all.
bool CarriesAccess(std::string_view name) { return name.rfind("system.", 0) == 0; }

// Copies the extended attributes of the file open as `from` to `to`. Attributes that carry access
// must arrive; the others (user labels, security labels the system may refuse us) are kept where
// the system lets us.
Error CopyAttributes(int from, int to) {
  // An access list the new file inherited from its folder is not the workbook's.
  if (::fremovexattr(to, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
    return errno;
  std::vector<char> names;
  for (;;) {
    const ssize_t n = ::flistxattr(from, nullptr, 0);
    if (n < 0) return errno == ENOTSUP ? 0 : errno;  // a file system without them
    if (n == 0) return 0;
    names.resize(static_cast<std::size_t>(n));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return errno;  // grown meanwhile: ask again
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    const ssize_t n = ::fgetxattr(from, name.c_str(), nullptr, 0);
    Error e = 0;
    if (n < 0) {
      e = errno;
    } else {
      value.resize(static_cast<std::size_t>(n));
      const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
      if (got < 0)
        e = errno;
      else if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0)
        e = errno;
    }
    if (e && CarriesAccess(name)) return e;
  }
  return 0;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (ok()) ::close(Fd(*this));
    h_ = other.Release();
  }
  return *this;
}

File::~File() {
  if (ok()) ::close(Fd(*this));
}

bool Interrupted(Error e) { return e == EINTR; }
bool Missing(Error e) { return e == ENOENT; }
bool Exists(Error e) { return e == EEXIST; }
bool Refused(Error e) { return e == EACCES || e == EPERM || e == EROFS; }
bool Busy(Error e) { return e == EWOULDBLOCK; }
bool NoLocks(Error e) { return e == ENOLCK || e == ENOTSUP; }
bool CannotExchange(Error e) { return e == EINVAL || e == ENOSYS || e == ENOTSUP; }
bool InUse(Error) { return false; }  // nothing here refuses a file because another program has it open
std::string Message(Error e) { return std::strerror(static_cast<int>(e)); }

std::string ChineseMessage(Error e) {
  switch (e) {
    case ENOENT:
      return "文件或文件夹不存在";
    case ENOTDIR:
      return "路径中有一段不是文件夹";
    case EISDIR:
      return "这是一个文件夹，不是文件";
    case EACCES:
    case EPERM:
      return "没有权限";
    case EROFS:
      return "磁盘或文件夹是只读的";
    case ENOSPC:
      return "磁盘已满";
    case EDQUOT:
      return "超出了磁盘配额";
    case EEXIST:
      return "文件已存在";
    case EBUSY:
    case ETXTBSY:
      return "文件正被使用";
    case EWOULDBLOCK:
      return "文件已被其他程序锁定";
    case ENAMETOOLONG:
      return "文件名太长";
    case ELOOP:
      return "链接层数太多";
    case EMFILE:
    case ENFILE:
      return "打开的文件太多";
    case ENOMEM:
      return "内存不足";
    case EIO:
      return "磁盘读写出错";
    case EFBIG:
      return "文件太大";
    case EINVAL:
      return "文件名或操作无效";
    case EXDEV:
      return "不能跨磁盘移动文件";
    default:
      return "系统错误 " + std::to_string(e);
  }
}

Error OpenFolder(const std::string& path, Folder& out) {
  if (Error e = Injected(BeforeCall("open folder"))) return e;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  out.handle = File(fd);
  out.path = path;
  return 0;
}

Error FinalPath(const std::string& path, std::string& out) {
  if (Error e = Injected(BeforeCall("resolve"))) return e;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    out = path;
    return 0;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return errno;
  out = resolved;
  std::free(resolved);
  return 0;
}

Error Open(const Folder& folder, const std::string& name, OpenMode mode, File& out) {
  if (Error e = Injected(BeforeCall("open"))) return e;
  // O_NONBLOCK: a FIFO or device at the name is opened at once, to be examined and refused,
  // instead of blocking until someone writes into it.
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::Lock:
      flags |= O_RDWR | O_CREAT;
      break;
    case OpenMode::LockReadOnly:
      flags |= O_RDONLY;
      break;
    case OpenMode::NewFile:
    case OpenMode::Temporary:
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
    case OpenMode::Rewrite:
      flags = (flags & ~O_NOFOLLOW) | O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  // The temporary file is the creator's alone until KeepAccess gives it the workbook's access.
  const int fd = ::openat(At(folder), name.c_str(), flags, mode == OpenMode::Temporary ? 0600 : 0666);
  if (fd < 0) return errno;
  File file(fd);
  // Regular files ignore O_NONBLOCK, but the rest of the program expects plain blocking descriptors.
  // F_SETFL takes only the status flags of what it is given, and these are the ones we opened with.
  if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  out = std::move(file);
  return 0;
}

Error Examine(const File& file, Info& out) {
  if (Error e = Injected(BeforeCall("examine"))) return e;
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) return errno;
  FromStat(st, out);
  return 0;
}

Error ExamineName(const Folder& folder, const std::string& name, Info& out) {
  if (Error e = Injected(BeforeCall("examine name"))) return e;
  struct stat st;
  if (::fstatat(At(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  FromStat(st, out);
  return 0;
}

Error Read(const File& file, std::uint8_t* data, std::size_t size, std::size_t& done) {
  const Fault f = BeforeCall("read");
  if (Error e = Injected(f)) return e;
  if (f == Fault::Short && size > 1) size /= 2;
  const ssize_t n = ::read(Fd(file), data, size);
  if (n < 0) return errno;
  done = static_cast<std::size_t>(n);
  return 0;
}

Error Write(const File& file, const std::uint8_t* data, std::size_t size, std::size_t& done) {
  const Fault f = BeforeCall("write");
  if (Error e = Injected(f)) return e;
  if (f == Fault::Short && size > 1) size /= 2;
  const ssize_t n = ::write(Fd(file), data, size);
  if (n < 0) return errno;
  done = static_cast<std::size_t>(n);
  return 0;
}

Error Flush(const File& file) {
  if (Error e = Injected(BeforeCall("flush"))) return e;
  return Result(::fsync(Fd(file)));
}

Error Close(File& file) {
  const Error injected = Injected(BeforeCall("close"));
  // The descriptor is gone whatever close says, also after an injected failure.
  const int r = ::close(static_cast<int>(file.Release()));
  if (injected) return injected;
  return Result(r);
}

Error CheckWritable(const Folder& folder, const std::string& name, const Info& info) {
  if (Error e = Injected(BeforeCall("check writable"))) return e;
  // Root passes every permission check, but a workbook the user made read-only is still theirs to
  // protect, so the owner's bits decide for the owner and for root.
  if ((::geteuid() == info.uid || ::geteuid() == 0) && (info.mode & S_IWUSR) == 0) return EACCES;
  const int want = info.kind == Info::Kind::Folder ? W_OK | X_OK : W_OK;
  return Result(::faccessat(At(folder), name.c_str(), want, AT_EACCESS));
}

Error KeepAccess(const Folder& folder, const std::string& old_name, const Info* old, const File& fresh) {
  if (Error e = Injected(BeforeCall("keep access"))) return e;
  const int fd = Fd(fresh);
  if (!old) return Result(::fchmod(fd, 0666 & ~CurrentUmask()));
  // Owner and group first: changing them may clear set-id bits that the mode then restores. Only
  // root may give a file away, so another user's save is refused rather than making it theirs.
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  if ((now.st_uid != old->uid || now.st_gid != old->gid) && ::fchown(fd, old->uid, old->gid) != 0)
    return errno;
  // The access list and the other extended attributes, read from the very file that was examined.
  const int from = ::openat(At(folder), old_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return errno;
  struct stat st;
  Error e = ::fstat(from, &st) != 0 ? errno : 0;
  if (!e && (st.st_dev != old->device || st.st_ino != old->inode)) e = ESTALE;  // replaced meanwhile
  if (!e) e = CopyAttributes(from, fd);
  ::close(from);
  if (e) return e;
  // After the access list, whose mask the group bits are.
  return Result(::fchmod(fd, old->mode));
}

// Only the change of owner or group is refused with EPERM: we own the new file, so its mode and
// attributes are ours to set.
bool OwnerNotKept(Error e) { return e == EPERM; }

bool Ours(const Info& info) { return info.uid == ::geteuid(); }

Error Rename(const Folder& folder, const std::string& from, const std::string& to) {
  if (Error e = Injected(BeforeCall("rename"))) return e;
  return Result(::renameat(At(folder), from.c_str(), At(folder), to.c_str()));
}

Error Exchange(const Folder& folder, const std::string& a, const std::string& b) {
  if (Error e = Injected(BeforeCall("exchange"))) return e;
  return Result(::renameat2(At(folder), a.c_str(), At(folder), b.c_str(), RENAME_EXCHANGE));
}

Error Remove(const Folder& folder, const std::string& name) {
  if (Error e = Injected(BeforeCall("remove"))) return e;
  return Result(::unlinkat(At(folder), name.c_str(), 0));
}

Error FlushFolder(const Folder& folder) {
  if (Error e = Injected(BeforeCall("flush folder"))) return e;
  // Some file systems cannot flush a folder and say so with EINVAL: nothing more can be done there.
  if (::fsync(static_cast<int>(folder.handle.get())) != 0 && errno != EINVAL) return errno;
  return 0;
}

Error TryLock(const File& file) {
  if (Error e = Injected(BeforeCall("lock"))) return e;
  return Result(::flock(Fd(file), LOCK_EX | LOCK_NB));
}

Error List(const Folder& folder, std::vector<std::string>& names) {
  if (Error e = Injected(BeforeCall("list"))) return e;
  const int fd = ::openat(At(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const Error e = errno;
    ::close(fd);
    return e;
  }
  names.clear();
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return 0;
}

}  // namespace velumin::xls::io
