// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The workbook on disk, the same on every system: the calls it makes are file_io.h's.
#include "workbook/file/workbook_file.h"

#include <cstring>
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
  fp.ctime_sec = info.ctime_sec;
  fp.ctime_nsec = info.ctime_nsec;
  fp.device = info.device;
  fp.inode = info.inode;
  fp.inode_high = info.inode_high;
  return fp;
}

bool SameFile(const io::Info& a, const io::Info& b) {
  return a.device == b.device && a.inode == b.inode && a.inode_high == b.inode_high;
}

bool SameState(const io::Info& a, const io::Info& b) {
  return SameFile(a, b) && a.size == b.size && a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec &&
         a.ctime_sec == b.ctime_sec && a.ctime_nsec == b.ctime_nsec;
}

// Whether `info` describes the file `checked` was taken of, unchanged. Without its change time
// when we moved the file ourselves since (a rename sets it).
bool StillChecked(const io::Info& info, const FileFingerprint& checked, bool with_ctime) {
  return info.kind == io::Info::Kind::Regular && info.device == checked.device &&
         info.inode == checked.inode && info.inode_high == checked.inode_high && info.size == checked.size &&
         info.mtime_sec == checked.mtime_sec && info.mtime_nsec == checked.mtime_nsec &&
         (!with_ctime || (info.ctime_sec == checked.ctime_sec && info.ctime_nsec == checked.ctime_nsec));
}

// Our temporary files are ".<workbook>" + kTempMark + kTagLength letters or digits + ".tmp": a form
// no person gives a file of their own, so the clean-up never takes one of theirs.
constexpr char kTempMark[] = ".~velumin-save-";
constexpr std::size_t kTagLength = 16;
constexpr char kTempSuffix[] = ".tmp";
constexpr char kTagLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomTag() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string tag(kTagLength, 'x');
  for (char& c : tag) c = kTagLetters[random() % (sizeof kTagLetters - 1)];
  return tag;
}

// Whether `name` has the form of our temporary files for the workbook whose temporary names start
// with `prefix`.
bool IsOurTemporaryName(const std::string& name, const std::string& prefix) {
  const std::size_t suffix = sizeof kTempSuffix - 1;
  if (name.size() != prefix.size() + kTagLength + suffix) return false;
  if (name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kTempSuffix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size() - suffix; ++i)
    if (std::string_view(kTagLetters).find(name[i]) == std::string_view::npos) return false;
  return true;
}

// Whether the file at `name` is, by identity and content, the one `checked` was taken of: its bytes
// compared with `content` where the caller holds them, which is cheaper than hashing them.
bool HoldsChecked(const io::Folder& folder, const std::string& name, const FileFingerprint& checked,
                  std::span<const std::uint8_t> content) {
  io::Info info;
  const io::File file = OpenRegular(folder, name, name, info);
  if (!StillChecked(info, checked, false)) return false;
  ByteBuffer bytes;
  ReadAll(file, name, info.size, bytes);
  if (!content.empty())
    return bytes.size() == content.size() && std::memcmp(bytes.data(), content.data(), content.size()) == 0;
  return ContentHash(bytes) == checked.content_hash;
}

}  // namespace

WorkbookFile::WorkbookFile(const std::string& path) : path_(path), held_(std::make_shared<Held>()) {
  if (const io::Error e = Retrying([&] { return io::FinalPath(path, real_); }))
    IoError("cannot follow the link " + path, e);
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
    if (const io::Error e = Retrying([&] { return io::Examine(file, after); }))
      IoError("cannot examine " + path_, e);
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

bool WorkbookFile::ChangedOnDisk(const FileFingerprint& fingerprint, FileSnapshot& scratch,
                                 bool* content_read) const {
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

FileFingerprint WorkbookFile::Save(std::span<const std::uint8_t> bytes, const FileFingerprint* checked,
                                   std::span<const std::uint8_t> checked_content) const {
  const io::Folder& folder = held_->folder;
  // The previous save's old version goes first: this save's clean-up then meets no file of ours.
  held_->old_versions.Wait();
  io::Info old;
  bool exists = true;
  if (const io::Error e = Retrying([&] { return io::ExamineName(folder, name_, old); })) {
    if (!io::Missing(e)) IoError("cannot examine " + real_, e);
    exists = false;
  }
  if (exists) {
    if (old.kind != io::Info::Kind::Regular)
      throw XlsError(XlsErrorCode::Io, real_ + " is not a regular file");
    if (Retrying([&] { return io::CheckWritable(folder, name_, old); }) != 0)
      throw XlsError(XlsErrorCode::Io, real_ + " is read-only");
  }
  io::Info dir;
  if (const io::Error e = Retrying([&] { return io::Examine(folder.handle, dir); }))
    IoError("cannot examine the folder " + folder.path, e);
  if (Retrying([&] { return io::CheckWritable(folder, ".", dir); }) != 0)
    throw XlsError(XlsErrorCode::Io, "the folder " + folder.path + " is not writable");

  RemoveLeftovers();

  // A hidden, unique name beside the real file, created new, for us alone. It stays locked while we
  // write it, so that another save's clean-up of crashed saves never takes it for one.
  io::File temp;
  std::string temp_name;
  for (int attempt = 0;; ++attempt) {
    temp_name = BaseOf(HiddenNameBeside(real_, kTempMark + RandomTag() + kTempSuffix));
    const io::Error e = Retrying([&] { return io::Open(folder, temp_name, io::OpenMode::Temporary, temp); });
    if (io::Exists(e) && attempt < 100) continue;
    if (e) IoError("cannot create a file in " + folder.path, e);
    const io::Error locked = Retrying([&] { return io::TryLock(temp); });
    if (!locked) break;
    temp = io::File();
    if (io::Busy(locked)) continue;  // a clean-up took it for a crashed save's and removes it: another name
    RemoveQuietly(folder, temp_name);
    // Without locks nothing keeps another save's clean-up away from our file, nor another writer
    // from the workbook: the same answer as the write lock gives.
    if (io::NoLocks(locked))
      throw XlsError(XlsErrorCode::NoLocks, "the folder " + folder.path + " keeps no locks");
    IoError("cannot lock " + temp_name, locked);
  }

  FileFingerprint result;
  std::string displaced;
  bool keep_temp = false;  // it holds another program's version that could not be put back
  try {
    // Access first: nobody may open the file with rights the workbook does not give them.
    if (const io::Error e =
            Retrying([&] { return io::KeepAccess(folder, name_, exists ? &old : nullptr, temp); })) {
      if (exists && io::OwnerNotKept(e))
        throw XlsError(XlsErrorCode::NotOwner, real_ + " belongs to another user: " + io::Message(e));
      IoError("cannot set the permissions of " + temp_name, e);
    }
    WriteAll(temp, bytes, temp_name);
    if (const io::Error e = Retrying([&] { return io::Flush(temp); }))
      IoError("cannot flush " + temp_name + " to disk", e);
    io::Info written;
    if (const io::Error e = Retrying([&] { return io::Examine(temp, written); }))
      IoError("cannot examine " + temp_name, e);
    result = FromInfo(written);
    // Some network and FUSE file systems report a failed write only here. An interrupted close
    // has still closed, after the flush that made the content durable.
    if (const io::Error e = io::Close(temp); e && !io::Interrupted(e))
      IoError("cannot write " + temp_name, e);
    const std::string changed = path_ + " was changed by another program while it was saved";
    if (checked) {
      // The name must still lead to the file the update checked: not to a link planted since, nor to
      // another program's newer version, nor to the same file written over in place.
      io::Info now;
      const io::Error e = Retrying([&] { return io::ExamineName(folder, name_, now); });
      if (e || !StillChecked(now, *checked, true)) throw XlsError(XlsErrorCode::Changed, changed);
    }
    // Only a checked save has anything to verify; where the exchange is missing, today's rename.
    const io::Error exchanged =
        checked ? Retrying([&] { return io::Exchange(folder, temp_name, name_); }) : 0;
    if (checked && exchanged == 0) {
      // What came out must be what was checked: another program may have put its version in
      // place after the check. If not, or if we cannot tell, ours goes back out.
      bool held = false, told = false;
      try {
        held = HoldsChecked(folder, temp_name, *checked, checked_content);
        told = true;
      } catch (const XlsError&) {
      }
      if (!held) {
        if (Retrying([&] { return io::Exchange(folder, temp_name, name_); }) == 0) {
          if (told) throw XlsError(XlsErrorCode::Changed, changed);
          throw XlsError(XlsErrorCode::Io, "cannot read back the file " + real_ + " replaced");
        }
        if (told) {
          // Theirs over ours by a plain rename; failing that, theirs stays under the temporary name.
          if (Retrying([&] { return io::Rename(folder, temp_name, name_); }) == 0)
            throw XlsError(XlsErrorCode::Changed, changed);
          keep_temp = true;
          throw XlsError(XlsErrorCode::Changed, changed + "; its version is kept as " + temp_name);
        }
        // Unknown, and ours cannot go back out: the workbook holds the new bytes, as after a rename.
      }
      displaced = temp_name;  // the old version, removed once the save is done
    } else if (!checked || io::CannotExchange(exchanged)) {
      if (const io::Error e = Retrying([&] { return io::Rename(folder, temp_name, name_); }))
        IoError("cannot replace " + real_, e);
    } else {
      IoError("cannot replace " + real_, exchanged);
    }
  } catch (...) {
    temp = io::File();
    if (!keep_temp) RemoveQuietly(folder, temp_name);
    throw;
  }
  result.content_hash = ContentHash(bytes);

  // The point of no return is behind us: whoever reads the workbook now gets the new bytes, so
  // the save is done. The folder's flush only makes the rename survive a power cut; if it fails,
  // undoing the rename could fail the same way, so a failure is not reported.
  (void)Retrying([&] { return io::FlushFolder(folder); });
  // After the flush, which would otherwise wait for it.
  if (!displaced.empty()) held_->old_versions.Remove(std::move(displaced));
  // Some systems settle the time stamp as the file closes: take it as it now stands.
  io::Info now;
  if (Retrying([&] { return io::ExamineName(folder, name_, now); }) == 0 && now.device == result.device &&
      now.inode == result.inode) {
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
  const std::string prefix = BaseOf(HiddenNameBeside(real_, kTempMark));
  for (const std::string& name : names) {
    if (!IsOurTemporaryName(name, prefix)) continue;
    // Only our own, and only once no save writes it: a save still writing it holds its lock (or on
    // Windows keeps it open unshared).
    io::File file;
    io::Info held, named;
    if (Retrying([&] { return io::Open(folder, name, io::OpenMode::Read, file); }) != 0 ||
        Retrying([&] { return io::Examine(file, held); }) != 0 || held.kind != io::Info::Kind::Regular ||
        !io::Ours(held) || Retrying([&] { return io::TryLock(file); }) != 0)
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
  if (const io::Error e = Retrying([&] { return io::FinalPath(path, target); }))
    IoError("cannot follow the link " + path, e);
  return target;
}

FileFingerprint SaveAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  return WorkbookFile(path).Save(bytes);
}

}  // namespace velumin::xls
