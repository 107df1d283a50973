// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Prints the target and the "Start in" folder of a shell shortcut (.lnk) as one line of JSON
// (UTF-8), for the installer test.
//
// Usage: shortcut_probe.exe SHORTCUT.lnk
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include <string>

#include "app/win32/win32_text.h"

namespace {

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (char c : velumin::Utf8FromWide(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t target[MAX_PATH * 4] = {}, folder[MAX_PATH * 4] = {};
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link))) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(argv[1], STGM_READ)) &&
            SUCCEEDED(link->GetPath(target, MAX_PATH * 4, nullptr, SLGP_RAWPATH)) &&
            SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH * 4));
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  if (!ok) return 1;
  const std::string out = "{\"target\":" + Json(target) + ",\"folder\":" + Json(folder) + "}\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  return 0;
}
