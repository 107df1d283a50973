// The workbook on disk under Windows (workbook_file.cpp is the POSIX side). Paths arrive as UTF-8
// and reach the system as UTF-16, so any file name works whatever the ANSI code page is. A file's
// identity comes from its open handle (volume serial number and file index): the C runtime's stat
// has no inode and gives a path another device number than a handle.
#include <windows.h>

#include <algorithm>
#include <random>

#include "core/encoding.h"
#include "workbook/file/workbook_file.h"

namespace velumin::xls {

namespace {

std::wstring Wide(const std::string& utf8) {
  const std::u16string u16 = Utf8ToUtf16(utf8);
  return std::wstring(u16.begin(), u16.end());
}

// The system's own words for an error code, in UTF-8.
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

[[noreturn]] void IoError(const std::string& what, DWORD error = GetLastError()) {
  throw XlsError(XlsErrorCode::Io, what + ": " + SystemMessage(error));
}

// Closes a handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool Close() {
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

// Others may read, write, rename and delete while we look: we never stand in a user's way, and the
// fingerprint tells us afterwards whether anything changed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle OpenForReading(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// A handle only for asking who the file is; folders open too, so that a folder is recognised.
Handle OpenForQuery(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool Info(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return GetFileInformationByHandle(h, &info) != 0; }

bool IsFolder(const BY_HANDLE_FILE_INFORMATION& info) { return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
}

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

void ReadAll(HANDLE h, const std::string& path, std::size_t size_hint, std::vector<std::uint8_t>& bytes) {
  bytes.resize(size_hint + 1);
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) bytes.resize(bytes.size() + std::max<std::size_t>(bytes.size() / 2, 65536));
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(h, bytes.data() + done, want, &got, nullptr)) IoError("cannot read " + path);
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
    if (!WriteFile(h, bytes.data() + done, want, &wrote, nullptr)) IoError("cannot write " + path);
    done += wrote;
  }
}

// Both separators count; "C:name" has its folder in the drive's current directory, left to the system.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FolderOf(const std::string& path) {
  const std::size_t sep = LastSeparator(path);
  if (sep == std::string::npos) return ".";
  if (sep == 0 || (sep == 2 && path[1] == ':')) return path.substr(0, sep + 1);
  return path.substr(0, sep);
}

std::string BaseOf(const std::string& path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

void ReadFileSnapshot(const std::string& path, FileSnapshot& into) {
  const std::wstring wide = Wide(path);
  // Someone may be writing the file while we read it: read until the file stood still throughout.
  for (int attempt = 0; attempt < 5; ++attempt) {
    Handle h = OpenForReading(wide);
    if (!h.ok()) IoError("cannot open " + path);
    BY_HANDLE_FILE_INFORMATION before;
    if (!Info(h.get(), before)) IoError("cannot examine " + path);
    if (IsFolder(before)) throw XlsError(XlsErrorCode::Io, path + " is not a regular file");
    if (SizeOf(before) > kMaxWorkbookFileBytes) throw XlsError(XlsErrorCode::Io, path + " is too large to be a workbook");
    ReadAll(h.get(), path, static_cast<std::size_t>(SizeOf(before)), into.bytes);
    BY_HANDLE_FILE_INFORMATION after;
    if (!Info(h.get(), after)) IoError("cannot examine " + path);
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
    Handle h = OpenForQuery(Wide(path));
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
  const std::wstring target = Wide(path);
  const std::string folder = FolderOf(path);

  WIN32_FILE_ATTRIBUTE_DATA old;
  const bool exists = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old) != 0;
  if (!exists) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) IoError("cannot examine " + path, error);
  } else {
    if (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw XlsError(XlsErrorCode::Io, path + " is not a regular file");
    if (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) throw XlsError(XlsErrorCode::Io, path + " is read-only");
  }
  const DWORD folder_attributes = GetFileAttributesW(Wide(folder).c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES) IoError("cannot examine the folder " + folder);
  if (!(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) throw XlsError(XlsErrorCode::Io, folder + " is not a folder");

  // A hidden, unique name beside the target; CREATE_NEW never opens someone else's file.
  std::string base = BaseOf(path);
  if (base.size() > 200) base.resize(200);
  std::random_device random;
  std::string temp;
  std::wstring wide_temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder + "\\." + base + "." + std::to_string(random() % 1000000) + ".tmp";
    wide_temp = Wide(temp);
    created = CreateFileW(wide_temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (created == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100))
      IoError("cannot create a file in " + folder);
  }
  Handle h(created);

  try {
    WriteAll(h.get(), bytes, temp);
    if (!FlushFileBuffers(h.get())) IoError("cannot flush " + temp + " to disk");
    if (!h.Close()) IoError("cannot write " + temp);
    // The new file takes the old one's attributes (archive, hidden ...); a new workbook gets the
    // plain ones, not our temporary file's hidden flag.
    const DWORD attributes = exists ? (old.dwFileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
                                    : FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileAttributesW(wide_temp.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
      IoError("cannot set the attributes of " + temp);
    // One rename, all or nothing, on disk before it returns. It fails while another program holds
    // the workbook open without delete sharing (a spreadsheet program does): the old file stays.
    if (!MoveFileExW(wide_temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      IoError("cannot replace " + path);
  } catch (...) {
    if (h.ok()) h.Close();  // our own handle shares nothing, not even with DeleteFileW
    DeleteFileW(wide_temp.c_str());
    throw;
  }

  Handle saved = OpenForQuery(target);
  BY_HANDLE_FILE_INFORMATION info;
  if (!saved.ok() || !Info(saved.get(), info)) IoError("saved " + path + ", but cannot examine it");
  FileFingerprint result = FromInfo(info);
  result.content_hash = ContentHash(bytes);
  return result;
}

}  // namespace velumin::xls
