#include "workbook/file/workbook_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velumin::xls {

namespace {

[[noreturn]] void IoError(const std::string& what, int err) {
  throw XlsError(XlsErrorCode::Io, what + ": " + std::strerror(err));
}

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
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

// Reads the whole open file into bytes, whose storage is reused. The size from fstat only sizes the
// buffer: the bytes actually read decide, so a file that grows or shrinks meanwhile is read as it is.
void ReadAll(int fd, const std::string& path, std::size_t size_hint, std::vector<std::uint8_t>& bytes) {
  // One byte of room past the expected end, so that reaching the end takes no second buffer.
  bytes.resize(size_hint + 1);
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) bytes.resize(bytes.size() + std::max<std::size_t>(bytes.size() / 2, 65536));
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError("cannot read " + path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done > kMaxWorkbookFileBytes) throw XlsError(XlsErrorCode::Io, path + " is too large to be a workbook");
  }
  bytes.resize(done);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError("cannot write " + path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

// True when the mode bits give us no write permission. Root passes every permission check, but a
// workbook the user made read-only is still theirs to protect, so the bits decide.
bool ModeForbidsWriting(const struct stat& st) {
  if (::geteuid() == st.st_uid || ::geteuid() == 0) return (st.st_mode & S_IWUSR) == 0;
  return false;  // left to access()
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file to replace: a symbolic link's final target, so that the link itself survives.
std::string ResolveTarget(const std::string& path) {
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) IoError("cannot follow the link " + path, errno);
  std::string target(resolved);
  std::free(resolved);
  return target;
}

}  // namespace

void ReadFileSnapshot(const std::string& path, FileSnapshot& into) {
  // Someone may be writing the file while we read it: read until the file stood still throughout.
  for (int attempt = 0; attempt < 5; ++attempt) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) IoError("cannot open " + path, errno);
    struct stat before;
    if (::fstat(fd.get(), &before) != 0) IoError("cannot examine " + path, errno);
    if (!S_ISREG(before.st_mode)) throw XlsError(XlsErrorCode::Io, path + " is not a regular file");
    if (static_cast<std::uint64_t>(before.st_size) > kMaxWorkbookFileBytes)
      throw XlsError(XlsErrorCode::Io, path + " is too large to be a workbook");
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
  const std::string target = ResolveTarget(path);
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
  std::string base = BaseOf(target);
  if (base.size() > 200) base.resize(200);
  std::string temp = folder + "/." + base + ".XXXXXX.tmp";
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
