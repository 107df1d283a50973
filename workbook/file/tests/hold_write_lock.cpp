// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// hold_write_lock WORKBOOK MARKER: takes the workbook's write lock, creates MARKER to say so, and
// keeps the lock until it is killed (or after a minute). Wide arguments, so that Chinese names
// arrive whole.
// windows.h first: the headers after it use its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "core/unicode.h"
#include "workbook/file/write_lock.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 3) return 2;
  const std::wstring workbook = argv[1];
  velumin::xls::WriteLock lock(velumin::Utf16ToUtf8(std::u16string(workbook.begin(), workbook.end())));
  HANDLE marker = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(marker);
  Sleep(60000);
  LocalFree(argv);
  return 0;
}
