// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole-file helpers on Windows (whole_file_posix.cpp is the POSIX side): the path stays wide
// throughout, so a Chinese name works whatever the ANSI code page is.
#include <windows.h>

#include <string>

#include "workbook/file/whole_file.h"
#include "workbook/file/windows_io.h"
#include "workbook/file/workbook_file.h"

namespace velumin::xls {

namespace {

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  const std::string name = Utf8Name(path);
  BY_HANDLE_FILE_INFORMATION info;
  Handle h = OpenForReading(path.wstring(), name, info);
  std::vector<std::uint8_t> bytes;
  ReadAll(h.get(), name, static_cast<std::size_t>(SizeOf(info)), bytes);
  return bytes;
}

void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = Utf8Name(path);
  // CREATE_NEW never replaces anything; a link is not followed (like O_NOFOLLOW, it is refused as
  // an existing name).
  Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.ok()) {
    const DWORD error = GetLastError();
    WindowsIoError((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? "will not overwrite " : "cannot create ") +
                       name,
                   error);
  }
  try {
    WriteAll(h.get(), bytes, name);
    if (!FlushFileBuffers(h.get())) WindowsIoError("cannot write " + name);
    if (!h.Close()) WindowsIoError("cannot write " + name);
  } catch (...) {
    if (h.ok()) h.Close();
    DeleteFileW(path.c_str());
    throw;
  }
}

void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = Utf8Name(path);
  Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) WindowsIoError("cannot create " + name);
  WriteAll(h.get(), bytes, name);
  if (!h.Close()) WindowsIoError("cannot write " + name);
}

}  // namespace velumin::xls
