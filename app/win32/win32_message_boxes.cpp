// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_message_boxes.h"

#include <windows.h>

#include "app/win32/win32_text.h"

namespace velumin {

// The icon enumerators must equal MessageBoxW's own icon flags, so present() can put the cast
// value straight into the style bits; a changed value stops the build.
static_assert(static_cast<UINT>(图标::错误) == MB_ICONERROR &&
              static_cast<UINT>(图标::感叹号) == MB_ICONEXCLAMATION);

void Win32MessageBoxes::present(const Text& text, const Text& title, 图标 icon) {
  // The answer is dropped, since the OK button offers no choice.
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
              MB_OK | MB_TASKMODAL | static_cast<UINT>(icon));
}

}  // namespace velumin
