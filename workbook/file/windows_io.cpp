// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The file calls on Windows (posix_io.cpp is the POSIX side): one system call each, paths UTF-8 in
// and UTF-16 to the system, so any file name works whatever the ANSI code page is. A file's
// identity comes from its open handle (volume serial number and file index): the C runtime's stat
// has no inode and gives a path another device number than a handle.
// windows.h first: the headers after it use its types.
// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <cstring>
#include <optional>

#include "core/unicode.h"
#include "workbook/file/file_io.h"
#include "workbook/xls_error.h"

namespace velumin::xls::io {

namespace {

// Others may read, write, rename and delete while we look: we never stand in a user's way, and the
// fingerprint tells us afterwards whether anything changed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring Wide(const std::string& utf8) {
  const std::optional<std::u16string> u16 = CheckedUtf8ToUtf16(utf8);
  if (!u16) throw XlsError(XlsErrorCode::Io, "not a valid UTF-8 file name: " + utf8);
  return std::wstring(u16->begin(), u16->end());
}

std::string Narrow(const wchar_t* wide, std::size_t size) {
  return Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(wide), size));
}

// The name inside the folder, as a path the system takes.
std::wstring Full(const Folder& folder, const std::string& name) {
  if (!folder.handle.ok() || folder.path.empty()) return Wide(name);
  const char last = folder.path.back();
  const bool separated = last == '\\' || last == '/' || last == ':';
  return Wide(separated ? folder.path + name : folder.path + "\\" + name);
}

HANDLE H(const File& file) { return reinterpret_cast<HANDLE>(file.get()); }
File Own(HANDLE h) { return File(reinterpret_cast<Native>(h)); }

Error Injected(Fault f) {
  switch (f) {
    case Fault::Io:
      return ERROR_IO_DEVICE;
    case Fault::NoSpace:
      return ERROR_DISK_FULL;
    case Fault::Access:
      return ERROR_ACCESS_DENIED;
    case Fault::NoLocks:
    case Fault::Unsupported:
      return ERROR_NOT_SUPPORTED;
    case Fault::Interrupted:  // Windows has no interrupted calls
    case Fault::Short:
    case Fault::None:
      return 0;
  }
  return 0;
}

// The error of a failed CreateFileW. A file whose last handle is closing after a delete answers
// "access denied"; the status underneath tells it from a real refusal.
Error OpenError() {
  const DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED) return error;
  using GetStatus = LONG(WINAPI*)();
  static const auto get_status = reinterpret_cast<GetStatus>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
  constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);
  if (get_status && get_status() == kStatusDeletePending) return ERROR_DELETE_PENDING;
  return error;
}

void FromHandleInfo(const BY_HANDLE_FILE_INFORMATION& info, DWORD type, Info& out) {
  out.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Info::Kind::Link
             : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? Info::Kind::Folder
             : type == FILE_TYPE_DISK                               ? Info::Kind::Regular
                                                                    : Info::Kind::Other;
  out.device = info.dwVolumeSerialNumber;
  out.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  out.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  // 100-nanosecond ticks since 1601, kept whole.
  const std::uint64_t ticks = static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                              info.ftLastWriteTime.dwLowDateTime;
  out.mtime_sec = static_cast<std::int64_t>(ticks / 10'000'000);
  out.mtime_nsec = static_cast<std::int64_t>(ticks % 10'000'000 * 100);
  out.attributes = info.dwFileAttributes;
}

Error Query(HANDLE h, Info& out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return GetLastError();
  FromHandleInfo(info, GetFileType(h), out);
  // The 64-bit file index is not unique on ReFS: the 128-bit id is, where the system has it.
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) {
    std::uint64_t low = 0, high = 0;
    static_assert(sizeof id.FileId.Identifier == 16);
    std::memcpy(&low, id.FileId.Identifier, 8);
    std::memcpy(&high, id.FileId.Identifier + 8, 8);
    out.device = id.VolumeSerialNumber;
    out.inode = low;
    out.inode_high = high;
  }
  // The change time moves with every write, also one whose write time was put back.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    const auto ticks = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
    out.ctime_sec = static_cast<std::int64_t>(ticks / 10'000'000);
    out.ctime_nsec = static_cast<std::int64_t>(ticks % 10'000'000 * 100);
  }
  return 0;
}

// A handle only for asking who the file is; a folder or a link opens as itself.
HANDLE OpenForQuery(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (ok()) CloseHandle(H(*this));
    h_ = other.Release();
  }
  return *this;
}

File::~File() {
  if (ok()) CloseHandle(H(*this));
}

bool Interrupted(Error) { return false; }
bool Missing(Error e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }
bool Exists(Error e) { return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS; }
bool Refused(Error e) { return e == ERROR_ACCESS_DENIED; }
bool Busy(Error e) { return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING || e == ERROR_DELETE_PENDING; }
bool NoLocks(Error e) { return e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION; }
bool CannotExchange(Error e) { return e == ERROR_NOT_SUPPORTED; }
bool InUse(Error e) { return e == ERROR_SHARING_VIOLATION; }

std::string Message(Error error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (n > 0 && buffer) text.assign(buffer, buffer + n);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(error);
  return Narrow(text.data(), text.size());
}

std::string ChineseMessage(Error e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
      return "文件或文件夹不存在";
    case ERROR_PATH_NOT_FOUND:
      return "路径中的文件夹不存在";
    case ERROR_INVALID_DRIVE:
      return "驱动器不存在";
    case ERROR_ACCESS_DENIED:
      return "没有权限";
    case ERROR_WRITE_PROTECT:
      return "磁盘有写保护";
    case ERROR_SHARING_VIOLATION:
      return "文件正被其他程序使用";
    case ERROR_LOCK_VIOLATION:
      return "文件已被其他程序锁定";
    case ERROR_DELETE_PENDING:
      return "文件正在被删除";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "磁盘已满";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "文件已存在";
    case ERROR_INVALID_NAME:
      return "文件名无效";
    case ERROR_FILENAME_EXCED_RANGE:
      return "文件名太长";
    case ERROR_DIRECTORY:
      return "文件夹名无效";
    case ERROR_NOT_READY:
      return "设备未就绪";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "内存不足";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "打开的文件太多";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "找不到网络路径";
    case ERROR_NOT_SAME_DEVICE:
      return "不能跨磁盘移动文件";
    case ERROR_CANT_ACCESS_FILE:
      return "无法访问文件";
    default:
      return "系统错误 " + std::to_string(e);
  }
}

Error OpenFolder(const std::string& path, Folder& out) {
  if (Error e = Injected(BeforeCall("open folder"))) return e;
  // Not shared for deleting: while we hold it, nobody renames or removes the folder, so its path
  // keeps leading to it.
  HANDLE h = CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return OpenError();
  File folder = Own(h);
  Info info;
  if (Error e = Query(h, info)) return e;
  if (info.kind != Info::Kind::Folder) return ERROR_DIRECTORY;
  out.handle = std::move(folder);
  out.path = path;
  return 0;
}

Error FinalPath(const std::string& path, std::string& out) {
  if (Error e = Injected(BeforeCall("resolve"))) return e;
  const std::wstring wide = Wide(path);
  out = path;
  // The system's own name of the file the path leads to: through symbolic links and junctions,
  // and under Wine through the host's symbolic links too, which look like plain files otherwise.
  File target = Own(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target.ok()) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : e;  // nothing there yet
  }
  std::wstring name(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(H(target), name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= name.size()) {
    name.resize(n + 1);
    n = GetFinalPathNameByHandleW(H(target), name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= name.size()) return 0;  // no better name to be had: the path as given
  name.resize(n);
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0)
    name = L"\\\\" + name.substr(8);
  else if (name.rfind(L"\\\\?\\", 0) == 0)
    name = name.substr(4);
  out = Narrow(name.data(), name.size());
  return 0;
}

Error Open(const Folder& folder, const std::string& name, OpenMode mode, File& out) {
  if (Error e = Injected(BeforeCall("open"))) return e;
  // A link or other reparse point at the name is opened as itself, to be examined and refused.
  DWORD access = GENERIC_READ, share = kShareAll, disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  switch (mode) {
    case OpenMode::Read:
      flags |= FILE_FLAG_SEQUENTIAL_SCAN;
      break;
    case OpenMode::Lock:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case OpenMode::LockReadOnly:
      break;
    case OpenMode::NewFile:
      access = GENERIC_WRITE;
      share = 0;
      disposition = CREATE_NEW;
      break;
    case OpenMode::Temporary:
      // Our own handle shares nothing until it is closed, so no clean-up takes it for a crashed save's.
      access = GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC;
      share = 0;
      disposition = CREATE_NEW;
      flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case OpenMode::Rewrite:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      flags = FILE_ATTRIBUTE_NORMAL;
      break;
  }
  HANDLE h = CreateFileW(Full(folder, name).c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return OpenError();
  out = Own(h);
  return 0;
}

namespace {

// Whether the file open as `h` belongs to the user we run as; false where we cannot tell.
bool OwnedByUs(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  bool ours = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD size = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
      ours = owner && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return ours;
}

}  // namespace

Error Examine(const File& file, Info& out) {
  if (Error e = Injected(BeforeCall("examine"))) return e;
  if (const Error e = Query(H(file), out)) return e;
  out.owner_is_us = OwnedByUs(H(file));
  return 0;
}

Error ExamineName(const Folder& folder, const std::string& name, Info& out) {
  if (Error e = Injected(BeforeCall("examine name"))) return e;
  HANDLE h = OpenForQuery(Full(folder, name));
  if (h == INVALID_HANDLE_VALUE) return OpenError();
  const Error e = Query(h, out);
  CloseHandle(h);
  return e;
}

Error Read(const File& file, std::uint8_t* data, std::size_t size, std::size_t& done) {
  const Fault f = BeforeCall("read");
  if (Error e = Injected(f)) return e;
  if (f == Fault::Short && size > 1) size /= 2;
  DWORD got = 0;
  if (!ReadFile(H(file), data, static_cast<DWORD>(size), &got, nullptr)) return GetLastError();
  done = got;
  return 0;
}

Error Write(const File& file, const std::uint8_t* data, std::size_t size, std::size_t& done) {
  const Fault f = BeforeCall("write");
  if (Error e = Injected(f)) return e;
  if (f == Fault::Short && size > 1) size /= 2;
  DWORD wrote = 0;
  if (!WriteFile(H(file), data, static_cast<DWORD>(size), &wrote, nullptr)) return GetLastError();
  done = wrote;
  return 0;
}

Error Flush(const File& file) {
  if (Error e = Injected(BeforeCall("flush"))) return e;
  return FlushFileBuffers(H(file)) ? 0 : GetLastError();
}

Error Close(File& file) {
  const Error injected = Injected(BeforeCall("close"));
  const bool closed = CloseHandle(reinterpret_cast<HANDLE>(file.Release())) != 0;
  if (injected) return injected;
  return closed ? 0 : GetLastError();
}

Error CheckWritable(const Folder&, const std::string&, const Info& info) {
  if (Error e = Injected(BeforeCall("check writable"))) return e;
  // On a folder the read-only attribute means nothing (Explorer uses it for customised folders);
  // whether we may create files there shows when we do.
  if (info.kind != Info::Kind::Folder && (info.attributes & FILE_ATTRIBUTE_READONLY))
    return ERROR_ACCESS_DENIED;
  return 0;
}

Error KeepAccess(const Folder& folder, const std::string& old_name, const Info* old, const File& fresh) {
  if (Error e = Injected(BeforeCall("keep access"))) return e;
  // The old file's attributes (archive, hidden ...); a new workbook gets the plain ones, not our
  // temporary file's hidden flag.
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (old)
    attributes = old->attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(H(fresh), FileBasicInfo, &basic, sizeof basic)) return GetLastError();
  if (!old) return 0;
  // The old file's access list, as it was given or inherited: a save must not widen who may read
  // the workbook. Owner and group stay the saver's: changing them takes a privilege.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring old_path = Full(folder, old_name);
  DWORD e = GetNamedSecurityInfoW(old_path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &descriptor);
  if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION) return 0;  // a file system without ACLs
  if (e != ERROR_SUCCESS) return e;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION);
  e = SetSecurityInfo(H(fresh), SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION) return 0;
  return e;
}

// The owner is not carried over (above): nothing to refuse here.
bool OwnerNotKept(Error) { return false; }

Error Rename(const Folder& folder, const std::string& from, const std::string& to) {
  if (Error e = Injected(BeforeCall("rename"))) return e;
  // One rename, all or nothing, on disk before it returns. It fails while another program holds
  // the workbook open without delete sharing (a spreadsheet program does): the old file stays.
  const std::wstring target = Full(folder, to);
  if (MoveFileExW(Full(folder, from).c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  const DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED) return error;
  // Windows answers "access denied" for a target held open without delete sharing too; asking for
  // the right to delete it tells that holder from a real refusal.
  HANDLE probe = CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return error;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : error;
}

bool Ours(const Info& info) { return info.owner_is_us; }

Error Exchange(const Folder&, const std::string&, const std::string&) {
  if (Error e = Injected(BeforeCall("exchange"))) return e;
  return ERROR_NOT_SUPPORTED;  // no such call: the save checks, then replaces
}

Error Remove(const Folder& folder, const std::string& name) {
  if (Error e = Injected(BeforeCall("remove"))) return e;
  return DeleteFileW(Full(folder, name).c_str()) ? 0 : GetLastError();
}

Error FlushFolder(const Folder&) {
  if (Error e = Injected(BeforeCall("flush folder"))) return e;
  return 0;  // the rename was written through already; Windows flushes no folder handle
}

Error TryLock(const File& file) {
  if (Error e = Injected(BeforeCall("lock"))) return e;
  OVERLAPPED whole{};
  return LockFileEx(H(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)
             ? 0
             : GetLastError();
}

Error List(const Folder& folder, std::vector<std::string>& names) {
  if (Error e = Injected(BeforeCall("list"))) return e;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(Full(folder, "*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  names.clear();
  do names.push_back(Narrow(found.cFileName, wcslen(found.cFileName)));
  while (FindNextFileW(h, &found));
  const DWORD e = GetLastError();
  FindClose(h);
  return e == ERROR_NO_MORE_FILES ? 0 : e;
}

}  // namespace velumin::xls::io
