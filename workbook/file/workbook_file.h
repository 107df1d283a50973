// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The workbook on disk: read it with a fingerprint, tell whether someone changed it since, and save
// a new version so that a crash at any moment leaves the old or the new file, never a broken one.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "workbook/file/content_hash.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

struct FileFingerprint {
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t content_hash = 0;  // of the whole content
  bool operator==(const FileFingerprint&) const = default;
};

struct FileSnapshot {
  std::vector<std::uint8_t> bytes;
  FileFingerprint fingerprint;
};

// Larger files are refused unread: no legacy workbook comes near it.
inline constexpr std::uint64_t kMaxWorkbookFileBytes = 1ull << 30;

// Throws XlsError(Io) when the file cannot be read (missing, a directory, no permission, larger
// than kMaxWorkbookFileBytes ...).
FileSnapshot ReadFileSnapshot(const std::string& path);
// The same into `into`, whose byte buffer is reused.
void ReadFileSnapshot(const std::string& path, FileSnapshot& into);

// True when the file at path no longer matches the fingerprint (size, time, identity or content),
// also when it is gone or unreadable.
bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint);
// The same, reading into `scratch` (its buffer reused from check to check). *content_read tells
// whether the whole file was read: then scratch holds it and its fingerprint, so a caller that finds
// the file changed can use that content without reading the file again.
bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint, FileSnapshot& scratch,
                   bool* content_read = nullptr);

// The file a save of `path` replaces: a symbolic link's final target (so that the link itself
// survives), else path itself. Throws XlsError(Io) for a link that leads nowhere.
std::string SaveTarget(const std::string& path);

// Writes bytes to a new file beside path, flushes it, renames it over path and flushes the folder.
// Keeps the old file's permission bits (and owner and group where we may). When path is a symbolic
// link the link's final target is replaced and the link stays. A missing file is created.
// Refuses (XlsError(Io)) a read-only file (no write bit for us, also when we are root: the user
// made it read-only) and a folder we may not write; on any failure leaves path as it was and
// removes the temporary file. Returns the new fingerprint.
FileFingerprint SaveAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace velumin::xls
