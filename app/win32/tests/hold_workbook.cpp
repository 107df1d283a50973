// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// hold_workbook FILE MARKER SHARING: holds FILE open for reading and writing as another program
// would, sharing it only as SHARING says ("none": not at all, as a program that locks the file
// whole; "read": reading only, as a spreadsheet program with the workbook open), creates MARKER to
// say so, and lets go once MARKER is gone (or after two minutes). Wide arguments, so that Chinese
// names arrive whole.
// windows.h first: the headers after it use its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cwchar>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 4) return 2;
  DWORD share = 0;
  if (std::wcscmp(argv[3], L"read") == 0) {
    share = FILE_SHARE_READ;
  } else if (std::wcscmp(argv[3], L"none") != 0) {
    return 2;
  }
  HANDLE held = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 3;
  HANDLE marker = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(marker);
  for (int i = 0; i < 12000 && GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
  CloseHandle(held);
  LocalFree(argv);
  return 0;
}
