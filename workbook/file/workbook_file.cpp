// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The workbook on disk, the same on every system: the calls it makes are file_io.h's.
#include "workbook/file/workbook_file.h"

#include <optional>
#include <random>
#include <string_view>

#include "workbook/file/file_io.h"
#include "workbook/file/file_names.h"
#include "workbook/file/file_policy.h"

namespace velumin::xls {

namespace {

FileFingerprint FromInfo(const io::Info& info) {
  FileFingerprint fp;
  fp.size = info.size;
  fp.mtime_sec = info.mtime_sec;
  fp.mtime_nsec = info.mtime_nsec;
  fp.device = info.device;
  fp.inode = info.inode;
  return fp;
}

bool SameFile(const io::Info& a, const io::Info& b) { return a.device == b.device && a.inode == b.inode; }

bool SameState(const io::Info& a, const io::Info& b) {
  return SameFile(a, b) && a.size == b.size && a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec;
}

constexpr char kTempSuffix[] = ".tmp";
constexpr char kTagLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomTag() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string tag(6, 'x');
  for (char& c : tag) c = kTagLetters[random() % (sizeof kTagLetters - 1)];
  return tag;
}

// Whether `name` is one of our temporary files for the workbook whose temporary names start with
// `prefix`: the prefix, one to six letters or digits, ".tmp".
bool IsOurTemporaryName(const std::string& name, const std::string& prefix) {
  const std::size_t suffix = sizeof kTempSuffix - 1;
  if (name.size() < prefix.size() + 1 + suffix || name.size() > prefix.size() + 6 + suffix) return false;
  if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - suffix, suffix, kTempSuffix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size() - suffix; ++i)
    if (std::string_view(kTagLetters).find(name[i]) == std::string_view::npos) return false;
  return true;
}

}  // namespace

WorkbookFile::WorkbookFile(const std::string& path) : path_(path), held_(std::make_shared<Held>()) {
  if (const io::Error e = Retrying([&] { return io::FinalPath(path, real_); })) IoError("cannot follow the link " + path, e);
  name_ = BaseOf(real_);
  const std::string folder = FolderOf(real_);
  if (const io::Error e = Retrying([&] { return io::OpenFolder(folder, held_->folder); }))
    IoError("cannot open the folder " + folder, e);
}

WorkbookFile::~WorkbookFile() = default;
WorkbookFile::WorkbookFile(const WorkbookFile&) = default;
WorkbookFile& WorkbookFile::operator=(const WorkbookFile&) = default;
WorkbookFile::WorkbookFile(WorkbookFile&&) noexcept = default;
WorkbookFile& WorkbookFile::operator=(WorkbookFile&&) noexcept = default;

void WorkbookFile::Read(FileSnapshot& into) const {
  const io::Folder& folder = held_->folder;
  // Someone may be writing the file while we read it: read until the file stood still throughout.
  for (int attempt = 0; attempt < 5; ++attempt) {
    io::Info before;
    const io::File file = OpenRegular(folder, name_, path_, before);
    ReadAll(file, path_, before.size, into.bytes);
    io::Info after, named;
    if (const io::Error e = Retrying([&] { return io::Examine(file, after); })) IoError("cannot examine " + path_, e);
    // The name must still lead to the file we read.
    const bool same_name =
        Retrying([&] { return io::ExamineName(folder, name_, named); }) == 0 && SameFile(named, after);
    if (SameState(before, after) && same_name && into.bytes.size() == after.size) {
      into.fingerprint = FromInfo(after);
      into.fingerprint.content_hash = ContentHash(into.bytes);
      return;
    }
  }
  throw XlsError(XlsErrorCode::Io, path_ + " keeps changing while it is read");
}

bool WorkbookFile::ChangedOnDisk(const FileFingerprint& fingerprint, FileSnapshot& scratch, bool* content_read) const {
  if (content_read) *content_read = false;
  io::Info info;
  if (Retrying([&] { return io::ExamineName(held_->folder, name_, info); }) != 0 ||
      info.kind != io::Info::Kind::Regular)
    return true;
  FileFingerprint now = FromInfo(info);
  now.content_hash = fingerprint.content_hash;
  if (!(now == fingerprint)) return true;
  // Same size, time and identity: only the content can tell a rewrite that restored the time.
  try {
    Read(scratch);
  } catch (const XlsError&) {
    return true;
  }
  if (content_read) *content_read = true;
  return !(scratch.fingerprint == fingerprint);
}

FileFingerprint WorkbookFile::Save(std::span<const std::uint8_t> bytes, const FileFingerprint* checked) const {
  const io::Folder& folder = held_->folder;
  io::Info old;
  bool exists = true;
  if (const io::Error e = Retrying([&] { return io::ExamineName(folder, name_, old); })) {
    if (!io::Missing(e)) IoError("cannot examine " + real_, e);
    exists = false;
  }
  if (exists) {
    if (old.kind != io::Info::Kind::Regular) throw XlsError(XlsErrorCode::Io, real_ + " is not a regular file");
    if (Retrying([&] { return io::CheckWritable(folder, name_, old); }) != 0) throw XlsError(XlsErrorCode::Io, real_ + " is read-only");
  }
  io::Info dir;
  if (const io::Error e = Retrying([&] { return io::Examine(folder.handle, dir); })) IoError("cannot examine the folder " + folder.path, e);
  if (Retrying([&] { return io::CheckWritable(folder, ".", dir); }) != 0)
    throw XlsError(XlsErrorCode::Io, "the folder " + folder.path + " is not writable");

  RemoveLeftovers();

  // A hidden, unique name beside the real file, created new. It stays locked while we write it, so
  // that another save's clean-up of crashed saves never takes it for one.
  io::File temp;
  std::string temp_name;
  for (int attempt = 0;; ++attempt) {
    temp_name = BaseOf(HiddenNameBeside(real_, "." + RandomTag() + kTempSuffix));
    const io::Error e = Retrying([&] { return io::Open(folder, temp_name, io::OpenMode::Temporary, temp); });
    if (io::Exists(e) && attempt < 100) continue;
    if (e) IoError("cannot create a file in " + folder.path, e);
    const io::Error locked = Retrying([&] { return io::TryLock(temp); });
    if (!io::Busy(locked)) break;  // a file system without locks: nobody else can take it either
    temp = io::File();  // a clean-up took it for a crashed save's and removes it: another name
  }

  FileFingerprint result;
  try {
    WriteAll(temp, bytes, temp_name);
    if (const io::Error e = Retrying([&] { return io::KeepAccess(folder, name_, exists ? &old : nullptr, temp); }))
      IoError("cannot set the permissions of " + temp_name, e);
    if (const io::Error e = Retrying([&] { return io::Flush(temp); })) IoError("cannot flush " + temp_name + " to disk", e);
    io::Info written;
    if (const io::Error e = Retrying([&] { return io::Examine(temp, written); })) IoError("cannot examine " + temp_name, e);
    result = FromInfo(written);
    // Some network and FUSE file systems report a failed write only here. An interrupted close
    // has still closed, after the flush that made the content durable.
    if (const io::Error e = io::Close(temp); e && !io::Interrupted(e)) IoError("cannot write " + temp_name, e);
    if (checked) {
      // The name must still lead to the file the update checked: not to a link planted since, nor to
      // another program's newer version.
      io::Info now;
      const io::Error e = Retrying([&] { return io::ExamineName(folder, name_, now); });
      if (e || now.kind != io::Info::Kind::Regular || now.device != checked->device || now.inode != checked->inode ||
          now.size != checked->size || now.mtime_sec != checked->mtime_sec || now.mtime_nsec != checked->mtime_nsec)
        throw XlsError(XlsErrorCode::Io, path_ + " was changed by another program while it was saved");
    }
    if (const io::Error e = Retrying([&] { return io::Rename(folder, temp_name, name_); }))
      IoError("cannot replace " + real_, e);
  } catch (...) {
    temp = io::File();
    RemoveQuietly(folder, temp_name);
    throw;
  }
  result.content_hash = ContentHash(bytes);

  // The point of no return is behind us: whoever reads the workbook now gets the new bytes, so
  // the save is done. The folder's flush only makes the rename survive a power cut; if it fails,
  // undoing the rename could fail the same way, so a failure is not reported.
  (void)Retrying([&] { return io::FlushFolder(folder); });
  // Some systems settle the time stamp as the file closes: take it as it now stands.
  io::Info now;
  if (Retrying([&] { return io::ExamineName(folder, name_, now); }) == 0 && now.device == result.device && now.inode == result.inode) {
    const std::uint64_t hash = result.content_hash;
    result = FromInfo(now);
    result.content_hash = hash;
  }
  return result;
}

void WorkbookFile::RemoveLeftovers() const {
  const io::Folder& folder = held_->folder;
  std::vector<std::string> names;
  if (Retrying([&] { return io::List(folder, names); }) != 0) return;  // tried again at the next save
  const std::string prefix = BaseOf(HiddenNameBeside(real_, "."));
  for (const std::string& name : names) {
    if (!IsOurTemporaryName(name, prefix)) continue;
    // A save still writing it holds its lock (or on Windows keeps it open unshared): left alone.
    io::File file;
    io::Info held, named;
    if (Retrying([&] { return io::Open(folder, name, io::OpenMode::Read, file); }) != 0 ||
        Retrying([&] { return io::Examine(file, held); }) != 0 || held.kind != io::Info::Kind::Regular ||
        Retrying([&] { return io::TryLock(file); }) != 0)
      continue;
    if (Retrying([&] { return io::ExamineName(folder, name, named); }) == 0 && SameFile(held, named))
      RemoveQuietly(folder, name);
  }
}

void ReadFileSnapshot(const std::string& path, FileSnapshot& into) { WorkbookFile(path).Read(into); }

FileSnapshot ReadFileSnapshot(const std::string& path) {
  FileSnapshot snap;
  ReadFileSnapshot(path, snap);
  return snap;
}

bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint, FileSnapshot& scratch,
                   bool* content_read) {
  if (content_read) *content_read = false;
  std::optional<WorkbookFile> file;
  try {
    file.emplace(path);
  } catch (const XlsError&) {
    return true;  // its folder is gone
  }
  return file->ChangedOnDisk(fingerprint, scratch, content_read);
}

bool ChangedOnDisk(const std::string& path, const FileFingerprint& fingerprint) {
  FileSnapshot scratch;
  return ChangedOnDisk(path, fingerprint, scratch);
}

std::string SaveTarget(const std::string& path) {
  std::string target;
  if (const io::Error e = Retrying([&] { return io::FinalPath(path, target); })) IoError("cannot follow the link " + path, e);
  return target;
}

FileFingerprint SaveAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  return WorkbookFile(path).Save(bytes);
}

}  // namespace velumin::xls
