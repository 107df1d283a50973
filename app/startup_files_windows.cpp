// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The file system of start-up on Windows: the current directory and the existence test through the
// wide functions, so any folder name works whatever the ANSI code page is, and without the 260-unit
// limit of the narrow ones.
#include <windows.h>

#include <string>

#include "app/startup.h"
#include "core/encoding.h"

namespace velumin {

namespace {

Text 读当前目录() {
  std::u16string dir;
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  while (size > 0) {
    dir.assign(size, u'\0');
    const DWORD n = GetCurrentDirectoryW(size, reinterpret_cast<wchar_t*>(dir.data()));
    if (n < size) {
      dir.resize(n);
      return Utf16ToText(dir);
    }
    size = n;  // the directory grew meanwhile
  }
  return Text();
}

// Beyond MAX_PATH the wide functions take the path only in its \\?\ form.
std::wstring 长路径(const std::u16string& path) {
  std::wstring wide(path.begin(), path.end());
  if (wide.size() < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  if (wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return wide;
}

// A directory entry of that name, file or folder, as FindFirstFile finds it.
bool 目录项存在(const Text& 路径) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(长路径(TextToUtf16(路径)).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// %USERPROFILE%\Velumin, the folder the installer makes and its Start-menu entry starts the program in.
Text 读学习文件夹() {
  std::u16string profile;
  DWORD size = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
  while (size > 0) {
    profile.assign(size, u'\0');
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", reinterpret_cast<wchar_t*>(profile.data()), size);
    if (n == 0) break;
    if (n < size) {
      profile.resize(n);
      if (profile.back() != u'\\') profile += u'\\';
      return Utf16ToText(profile + u"Velumin");
    }
    size = n;
  }
  return Text();
}

}  // namespace

文件系统 真实文件系统() {
  return 文件系统{读当前目录, 目录项存在, "\\", 读学习文件夹, "「开始」菜单中的“Velumin”"};
}

}  // namespace velumin
