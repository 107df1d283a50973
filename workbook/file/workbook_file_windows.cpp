// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The workbook on disk under Windows (workbook_file_posix.cpp is the POSIX side). Paths arrive as UTF-8
// and reach the system as UTF-16, so any file name works whatever the ANSI code page is. A file's
// identity comes from its open handle (volume serial number and file index): the C runtime's stat
// has no inode and gives a path another device number than a handle.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <random>

#include "workbook/bytes/utf16.h"
#include "workbook/file/file_names.h"
#include "workbook/file/windows_io.h"
#include "workbook/file/workbook_file.h"

namespace velumin::xls {

std::wstring WidePath(const std::string& utf8) {
  const std::optional<std::u16string> u16 = Utf8ToUtf16(utf8);
  if (!u16) throw XlsError(XlsErrorCode::Io, "not a valid UTF-8 file name: " + utf8);
  return std::wstring(u16->begin(), u16->end());
}

std::string SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (n > 0 && buffer) text.assign(buffer, buffer + n);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(error);
  return Utf16ToUtf8(text);
}

void WindowsIoError(const std::string& what, DWORD error) {
  throw XlsError(XlsErrorCode::Io, what + ": " + SystemMessage(error));
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
}

Handle OpenForReading(const std::wstring& wide, const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  Handle h(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.ok()) WindowsIoError("cannot open " + path);
  if (!GetFileInformationByHandle(h.get(), &info)) WindowsIoError("cannot examine " + path);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw XlsError(XlsErrorCode::Io, path + " is not a regular file");
  if (SizeOf(info) > kMaxWorkbookFileBytes) throw XlsError(XlsErrorCode::Io, path + " is too large to be a workbook");
  return Handle(h.Release());
}

void ReadAll(HANDLE h, const std::string& path, std::size_t size_hint, std::vector<std::uint8_t>& bytes) {
  bytes.resize(size_hint + 1);
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) bytes.resize(bytes.size() + std::max<std::size_t>(bytes.size() / 2, 65536));
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(h, bytes.data() + done, want, &got, nullptr)) WindowsIoError("cannot read " + path);
    if (got == 0) break;
    done += got;
    if (done > kMaxWorkbookFileBytes) throw XlsError(XlsErrorCode::Io, path + " is too large to be a workbook");
  }
  bytes.resize(done);
}

void WriteAll(HANDLE h, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data() + done, want, &wrote, nullptr)) WindowsIoError("cannot write " + path);
    done += wrote;
  }
}

namespace {

// A handle only for asking who the file is; folders open too, so that a folder is recognised.
Handle OpenForQuery(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool Info(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return GetFileInformationByHandle(h, &info) != 0; }

bool IsFolder(const BY_HANDLE_FILE_INFORMATION& info) { return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

FileFingerprint FromInfo(const BY_HANDLE_FILE_INFORMATION& info) {
  FileFingerprint fp;
  fp.size = SizeOf(info);
  // 100-nanosecond ticks since 1601, kept whole.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
  fp.mtime_sec = static_cast<std::int64_t>(ticks / 10'000'000);
  fp.mtime_nsec = static_cast<std::int64_t>(ticks % 10'000'000 * 100);
  fp.device = info.dwVolumeSerialNumber;
  fp.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return fp;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool SameState(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return SameFile(a, b) && SizeOf(a) == SizeOf(b) &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

}  // namespace

// Windows gives an unprivileged user no symbolic links to follow (and Wine makes none): the save
// replaces the file the path names.
std::string SaveTarget(const std::string& path) { return path; }

void ReadFileSnapshot(const std::string& path, FileSnapshot& into) {
  const std::wstring wide = WidePath(path);
  // Someone may be writing the file while we read it: read until the file stood still throughout.
  for (int attempt = 0; attempt < 5; ++attempt) {
    BY_HANDLE_FILE_INFORMATION before;
    Handle h = OpenForReading(wide, path, before);
    ReadAll(h.get(), path, static_cast<std::size_t>(SizeOf(before)), into.bytes);
    BY_HANDLE_FILE_INFORMATION after;
    if (!Info(h.get(), after)) WindowsIoError("cannot examine " + path);
    // The name must still lead to the file we read.
    Handle now = OpenForQuery(wide);
    BY_HANDLE_FILE_INFORMATION named;
    const bool same_name = now.ok() && Info(now.get(), named) && SameFile(named, after);
    if (SameState(before, after) && same_name && into.bytes.size() == SizeOf(after)) {
      into.fingerprint = FromInfo(after);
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
  {
    Handle h = OpenForQuery(WidePath(path));
    BY_HANDLE_FILE_INFORMATION info;
    if (!h.ok() || !Info(h.get(), info) || IsFolder(info)) return true;
    FileFingerprint now = FromInfo(info);
    now.content_hash = fingerprint.content_hash;
    if (!(now == fingerprint)) return true;
  }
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
  const std::wstring target = WidePath(path);
  const std::string folder = FolderOf(path);

  WIN32_FILE_ATTRIBUTE_DATA old;
  const bool exists = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old) != 0;
  if (!exists) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) WindowsIoError("cannot examine " + path, error);
  } else {
    if (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw XlsError(XlsErrorCode::Io, path + " is not a regular file");
    if (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) throw XlsError(XlsErrorCode::Io, path + " is read-only");
  }
  const DWORD folder_attributes = GetFileAttributesW(WidePath(folder).c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES) WindowsIoError("cannot examine the folder " + folder);
  if (!(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) throw XlsError(XlsErrorCode::Io, folder + " is not a folder");

  // A hidden, unique name beside the target; CREATE_NEW never opens someone else's file.
  std::random_device random;
  std::string temp;
  std::wstring wide_temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = HiddenNameBeside(path, "." + std::to_string(random() % 1000000) + ".tmp");
    wide_temp = WidePath(temp);
    created = CreateFileW(wide_temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (created == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100))
      WindowsIoError("cannot create a file in " + folder);
  }
  Handle h(created);

  try {
    WriteAll(h.get(), bytes, temp);
    if (!FlushFileBuffers(h.get())) WindowsIoError("cannot flush " + temp + " to disk");
    if (!h.Close()) WindowsIoError("cannot write " + temp);
    // The new file takes the old one's attributes (archive, hidden ...); a new workbook gets the
    // plain ones, not our temporary file's hidden flag.
    const DWORD attributes = exists ? (old.dwFileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
                                    : FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileAttributesW(wide_temp.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
      WindowsIoError("cannot set the attributes of " + temp);
    // One rename, all or nothing, on disk before it returns. It fails while another program holds
    // the workbook open without delete sharing (a spreadsheet program does): the old file stays.
    if (!MoveFileExW(wide_temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      WindowsIoError("cannot replace " + path);
  } catch (...) {
    if (h.ok()) h.Close();  // our own handle shares nothing, not even with DeleteFileW
    DeleteFileW(wide_temp.c_str());
    throw;
  }

  Handle saved = OpenForQuery(target);
  BY_HANDLE_FILE_INFORMATION info;
  if (!saved.ok() || !Info(saved.get(), info)) WindowsIoError("saved " + path + ", but cannot examine it");
  FileFingerprint result = FromInfo(info);
  result.content_hash = ContentHash(bytes);
  return result;
}

}  // namespace velumin::xls
