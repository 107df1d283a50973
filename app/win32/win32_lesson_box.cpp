// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_lesson_box.h"

#include <commctrl.h>

#include <string>

#include "app/lesson_box.h"
#include "app/win32/win32_text.h"

namespace velumin {

namespace {

constexpr int kArrowWidth = 18;
// The arrows sit mid-range and never move: the step is computed from the box's text.
constexpr int kSpinMiddle = 50;

Text BoxText(HWND box) {
  std::wstring value(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
  value.resize(static_cast<std::size_t>(GetWindowTextW(box, value.data(), static_cast<int>(value.size()))));
  return FromWide(value);
}

LRESULT CALLBACK LessonBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_CHAR:
      // a surrogate pair is two units above 32, both dropped like any other refused character
      if (!课文框接受字符(static_cast<char32_t>(wparam))) return 0;
      break;
    case WM_KILLFOCUS: {
      DWORD start = 0, end = 0;
      SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      const LRESULT result = DefSubclassProc(box, message, wparam, lparam);
      if (const auto tidy = 课文框规范化(BoxText(box))) {
        SetWindowTextW(box, Wide(*tidy).c_str());
        const auto caret = static_cast<WPARAM>(规范化后光标(start, *tidy));
        SendMessageW(box, EM_SETSEL, caret, static_cast<LPARAM>(caret));
      }
      return result;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(box, LessonBoxProc, 0);
      break;
  }
  return DefSubclassProc(box, message, wparam, lparam);
}

}  // namespace

LessonBoxWindows MakeLessonBox(HWND parent, int id, int spinId, int x, int y, int width, int height,
                               const wchar_t* text) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND box = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL, x, y,
      width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
  SetWindowSubclass(box, LessonBoxProc, 0, 0);
  HWND spin =
      CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, x + width, y, kArrowWidth, height,
                      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spinId)), instance, nullptr);
  // the control picks a width of its own on creation
  SetWindowPos(spin, nullptr, x + width, y, kArrowWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(spin, UDM_SETRANGE32, 0, 2 * kSpinMiddle);
  SendMessageW(spin, UDM_SETPOS32, 0, kSpinMiddle);
  return {box, spin};
}

LRESULT OnLessonSpin(HWND box, const NMUPDOWN& change) {
  // With the range running upwards the up arrow proposes a positive step.
  const 步进方向 direction = change.iDelta > 0 ? 步进方向::向上 : 步进方向::向下;
  SetWindowTextW(box, Wide(课文框步进(BoxText(box), direction)).c_str());
  SetFocus(box);
  SendMessageW(box, EM_SETSEL, 0, -1);
  return 1;
}

}  // namespace velumin
