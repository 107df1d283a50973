// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The file properties of velumin.exe and velumin-query.exe, read as Explorer reads them
// (GetFileVersionInfoW, VerQueryValueW): the version from project(VERSION) as numbers and as text,
// the product name and the copyright.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/win32/win32_text.h"
#include "velumin_version.h"

namespace {

// found is true only when the fixed part exists and carries the signature. A string that cannot be
// read holds "(none)", so it never equals an expected value.
struct VersionInfo {
  bool found = false;
  DWORD file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0;
  std::string file_version, product_version, product_name, copyright, original_name;
};

// Returns found false when the file has no version resource or the read fails. The fixed part is
// read from the root "\\" only if it is large enough for VS_FIXEDFILEINFO.
VersionInfo Read(const char* path) {
  VersionInfo info;
  const std::wstring file = velumin::WideFromUtf8(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return info;
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return info;
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    info.found = fixed->dwSignature == VS_FFI_SIGNATURE;
    info.file_ms = fixed->dwFileVersionMS;
    info.file_ls = fixed->dwFileVersionLS;
    info.product_ms = fixed->dwProductVersionMS;
    info.product_ls = fixed->dwProductVersionLS;
  }
  auto text = [&](const wchar_t* name) {
    // Only this one string table is read. Strings under another language and code-page key read as
    // "(none)".
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* v = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &v, &n) || n == 0) return std::string("(none)");
    return velumin::Utf8FromWide(static_cast<const wchar_t*>(v));
  };
  info.file_version = text(L"FileVersion");
  info.product_version = text(L"ProductVersion");
  info.product_name = text(L"ProductName");
  info.copyright = text(L"LegalCopyright");
  info.original_name = text(L"OriginalFilename");
  return info;
}

TEST(VersionInfo, BothProgramsCarryTheProjectVersion) {
  // MAKELONG takes the low word first: major sits in the high half of ms, minor in the low half,
  // and patch in the high half of ls, with 0 below it. For example, 1.2.3 gives ms 0x00010002 and
  // ls 0x00030000.
  const DWORD ms = MAKELONG(VELUMIN_VERSION_MINOR, VELUMIN_VERSION_MAJOR);
  const DWORD ls = MAKELONG(0, VELUMIN_VERSION_PATCH);
  for (const auto& [path, name] :
       {std::pair{VELUMIN_EXE, "velumin.exe"}, std::pair{VELUMIN_QUERY_EXE, "velumin-query.exe"}}) {
    SCOPED_TRACE(name);
    const VersionInfo info = Read(path);
    ASSERT_TRUE(info.found) << path << " has no VERSIONINFO";
    EXPECT_EQ(info.file_ms, ms);
    EXPECT_EQ(info.file_ls, ls);
    EXPECT_EQ(info.product_ms, ms);
    EXPECT_EQ(info.product_ls, ls);
    EXPECT_EQ(info.file_version, VELUMIN_VERSION);
    EXPECT_EQ(info.product_version, VELUMIN_VERSION);
    EXPECT_EQ(info.product_name, "Velumin");
    EXPECT_EQ(info.copyright, VELUMIN_COPYRIGHT);
    EXPECT_EQ(info.original_name, name);
  }
}

}  // namespace
