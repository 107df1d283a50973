// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The few system calls the file pieces make, one function each, with no policy of their own:
// posix_io.cpp and windows_io.cpp carry them out; what is retried, checked and reported is decided
// in the platform-free files (workbook_file.cpp, write_lock.cpp, whole_file.cpp). Not for use
// outside workbook/file, apart from the call observer, which tests use to make calls fail.
//
// Every call returns an Error: 0 for success, else the system's code (errno, or GetLastError's value).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velumin::xls::io {

using Error = std::int64_t;
using Native = std::intptr_t;  // a descriptor, or a HANDLE
inline constexpr Native kNoFile = -1;

// An open file or folder, closed on every way out.
class File {
 public:
  File() = default;
  explicit File(Native h) : h_(h) {}
  File(File&& other) noexcept : h_(other.h_) { other.h_ = kNoFile; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
  bool ok() const { return h_ != kNoFile; }
  Native get() const { return h_; }
  Native Release() {
    const Native h = h_;
    h_ = kNoFile;
    return h;
  }

 private:
  Native h_ = kNoFile;
};

// A folder held open, so that names inside it keep meaning the same folder however its path is
// renamed or relinked meanwhile. `path` names it in messages (and, on Windows, in calls).
struct Folder {
  File handle;
  std::string path;
};

struct Info {
  enum class Kind { Regular, Folder, Link, Other } kind = Kind::Other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inode_high = 0;  // the upper half of a 128-bit file id (ReFS); 0 elsewhere
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  // The status change time: moves with every write, also one whose modification time was put back.
  std::int64_t ctime_sec = 0;
  std::int64_t ctime_nsec = 0;
  std::uint32_t mode = 0;  // POSIX permission bits
  std::uint32_t uid = 0, gid = 0;
  std::uint32_t attributes = 0;  // Windows file attributes
  bool owner_is_us = false;      // Windows, from an open file: its owner is the user we run as
};

enum class OpenMode {
  Read,          // an existing file, for reading
  Lock,          // the lock file: opened or created, read-write
  LockReadOnly,  // someone else's lock file that we may only read
  NewFile,       // created, never an existing name; for writing
  Temporary,     // as NewFile, for the save's temporary file: hidden, readable by its creator only until
                 // KeepAccess gives it the workbook's access, and not shared on Windows
  Rewrite,       // created or emptied, for writing (fixtures and tools)
};

// What kind of failure an Error is, where the policy must tell them apart.
bool Interrupted(Error e);     // retry the call
bool Missing(Error e);         // no such file
bool Exists(Error e);          // a NewFile's name is taken
bool Refused(Error e);         // no permission
bool Busy(Error e);            // the lock is held elsewhere, or its file is being deleted: wait
bool NoLocks(Error e);         // the file system keeps no locks (a network share without a lock service)
bool CannotExchange(Error e);  // the file system cannot exchange two names in one step
bool InUse(Error e);           // another program has the file open without sharing what we ask
std::string Message(Error e);
// The same in Chinese, from our own table of the common failures (the system's own text follows
// its display language, not the user's): "系统错误 N" for the rest. UTF-8.
std::string ChineseMessage(Error e);

// The folder `path` names, opened. Links on the way are followed.
Error OpenFolder(const std::string& path, Folder& out);
// The path of the file `path` finally leads to when it is a link (or a chain of them); `path` itself
// when it is not a link or does not exist.
Error FinalPath(const std::string& path, std::string& out);
// Opens name in folder (an empty Folder: name is a path). Links at the name are not followed,
// and opening never waits on a device or a FIFO: the caller examines what it got.
Error Open(const Folder& folder, const std::string& name, OpenMode mode, File& out);
Error Examine(const File& file, Info& out);
// The name itself, a link not followed.
Error ExamineName(const Folder& folder, const std::string& name, Info& out);
// One read or write; `done` may be short of `size`.
Error Read(const File& file, std::uint8_t* data, std::size_t size, std::size_t& done);
Error Write(const File& file, const std::uint8_t* data, std::size_t size, std::size_t& done);
Error Flush(const File& file);
Error Close(File& file);
// Whether we may write the file (or, with name ".", make files in the folder). A file the user
// made read-only is refused even where we are allowed everything.
Error CheckWritable(const Folder& folder, const std::string& name, const Info& info);
// Gives `fresh` the access rules of the file `old` describes (owner, group, permissions, ACL and
// the other extended attributes, Windows attributes), or a new file's defaults when `old` is null.
// Fails with an error OwnerNotKept tells when the owner or group cannot be kept: only root (on
// Windows, an administrator's restore privilege) may give a file away.
Error KeepAccess(const Folder& folder, const std::string& old_name, const Info* old, const File& fresh);
bool OwnerNotKept(Error e);
// Whether the file `info` describes belongs to the user we run as.
bool Ours(const Info& info);
Error Rename(const Folder& folder, const std::string& from, const std::string& to);
// Swaps the files two names lead to, in one step; both must exist.
Error Exchange(const Folder& folder, const std::string& a, const std::string& b);
Error Remove(const Folder& folder, const std::string& name);
// Makes the folder's entries (a rename) durable.
Error FlushFolder(const Folder& folder);
// An exclusive lock on the whole file, taken or refused at once (Busy).
Error TryLock(const File& file);
Error List(const Folder& folder, std::vector<std::string>& names);

// For tests: called before each of the calls above, with a running number from 1 and the call's
// name; the fault it returns is what that call suffers instead of, or (Short) as part of, its work.
enum class Fault { None, Io, NoSpace, Access, Short, Interrupted, NoLocks, Unsupported };
using CallObserver = std::function<Fault(int number, const char* call)>;
void ObserveCalls(CallObserver observer);  // an empty one stops observing
// Whether calls are being observed.
bool Observing();
// The calling thread's calls from now on are neither counted nor given faults: for a thread that
// works beside the observed one, whose calls would otherwise fall between its calls at random.
void LeaveUnobserved();

// The primitives' side of the observer: counts the call and tells its fault.
Fault BeforeCall(const char* call);

}  // namespace velumin::xls::io
