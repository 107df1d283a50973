// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The workbook on disk: read it with a fingerprint, tell whether someone changed it since, and save
// a new version so that a crash at any moment leaves the old or the new file, never a broken one.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "workbook/bytes/byte_buffer.h"
#include "workbook/file/content_hash.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

struct FileFingerprint {
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  std::int64_t ctime_sec = 0;  // the status change time, which a restored mtime does not restore
  std::int64_t ctime_nsec = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inode_high = 0;    // Windows: the upper half of a 128-bit file id
  std::uint64_t content_hash = 0;  // of the whole content
  bool operator==(const FileFingerprint&) const = default;
};

struct FileSnapshot {
  ByteBuffer bytes;
  FileFingerprint fingerprint;
};

// Larger files are refused unread: no legacy workbook comes near it.
inline constexpr std::uint64_t kMaxWorkbookFileBytes = 1ull << 30;

class WorkbookFile;

// Throws XlsError(Io) when the file cannot be read (missing, a directory, a FIFO or device, no
// permission, larger than kMaxWorkbookFileBytes ...).
FileSnapshot ReadFileSnapshot(const std::string& path);
// The same into `into`, whose byte buffer is reused.
void ReadFileSnapshot(const std::string& path, FileSnapshot& into);

// True when the file at path no longer matches the fingerprint (size, time, identity or content),
// also when it is gone or unreadable.
bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint);
// The same, reading into `scratch` (its buffer reused from check to check); see
// WorkbookFile::ChangedOnDisk.
bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint, FileSnapshot& scratch,
                   bool* content_read = nullptr);

// The file a save of `path` replaces: a symbolic link's final target (so that the link itself
// survives), else path itself. Throws XlsError(Io) for a link that leads nowhere.
std::string SaveTarget(const std::string& path);

// Writes bytes to a new file beside path, flushes it, renames it over path and flushes the folder.
// The new file has the old file's access rules (owner, group, permission bits, access list and
// extended attributes; on Windows its ACL and attributes) before its first byte is written, and
// nobody else may open it before that. A file whose owner or group we cannot keep (another user's)
// is refused (XlsError(NotOwner)), and so is a save where the file system keeps no locks
// (XlsError(NoLocks)). When path is a symbolic link the link's final target is replaced and the link
// stays. A missing file is created. Refuses (XlsError(Io)) a read-only file (no write bit for us,
// also when we are root: the user made it read-only) and a folder we may not write. On any failure
// the file is as it was and nothing is left beside it; temporary files of saves that crashed earlier
// are removed. Once the rename is done the save counts as done: see WorkbookFile::Save.
// Returns the new fingerprint.
FileFingerprint SaveAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// A workbook as the data source keeps it open: its link resolved once, when it is opened, and the
// folder of the file it leads to held open, so that every later read, check, lock and save meets
// that same file, however the link or the folder's path is changed meanwhile.
class WorkbookFile {
 public:
  // Throws XlsError(Io) when the folder cannot be opened or the link leads nowhere.
  explicit WorkbookFile(const std::string& path);
  ~WorkbookFile();
  // Copies share the open folder.
  WorkbookFile(const WorkbookFile&);
  WorkbookFile& operator=(const WorkbookFile&);
  WorkbookFile(WorkbookFile&&) noexcept;
  WorkbookFile& operator=(WorkbookFile&&) noexcept;

  // The path as given, and the real file's path.
  const std::string& path() const { return path_; }
  const std::string& real_path() const { return real_; }

  void Read(FileSnapshot& into) const;
  // *content_read tells whether the whole file was read: then scratch holds it and its
  // fingerprint, so a caller that finds the file changed can use that content without reading the
  // file again.
  bool ChangedOnDisk(const FileFingerprint& fingerprint, FileSnapshot& scratch,
                     bool* content_read = nullptr) const;
  // SaveAtomically on this file. With `checked`, the name must lead to the file with that identity,
  // size, times and content when the new file takes its place, or the save is refused as changed on
  // disk (XlsError(Changed)) with the other program's file in place. Where the system can, the new
  // file and the old are exchanged in one step and what came out is checked; if it is not what was
  // checked, they are exchanged back. `checked_content`, when not empty, is the checked file's
  // content as the caller holds it: what came out is compared with it byte for byte, not by hash.
  // The version a checked save replaced is removed on a thread of the file's own once the save has
  // returned; the next save, and the last copy of this object as it goes, wait for that.
  // A failure to flush the folder after the rename does not fail the save: the workbook already
  // holds the new bytes for everybody who reads it, and undoing it would be one more rename that
  // can fail in the same way.
  FileFingerprint Save(std::span<const std::uint8_t> bytes, const FileFingerprint* checked = nullptr,
                       std::span<const std::uint8_t> checked_content = {}) const;

 private:
  friend class WriteLock;
  // Temporary files of saves that crashed: removed once nobody holds them.
  void RemoveLeftovers() const;
  struct Held;
  std::string path_;
  std::string real_;
  std::string name_;  // of the real file, in its folder
  std::shared_ptr<Held> held_;
};

}  // namespace velumin::xls
