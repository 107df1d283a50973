// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The lesson boxes as Win32 controls: an edit box that takes only control characters, "-" and
// digits, tidies its number when it loses the focus, and an up-down control beside it that steps
// through lessons 1 to 48 in a ring.
#include <windows.h>
// after windows.h
#include <commctrl.h>

namespace velumin {

struct LessonBoxWindows {
  HWND box;
  HWND spin;
};

// Creates the box at x, y, width, height in `parent`, with `text`, and its arrows (18 pixels wide)
// against its right edge. The arrows report through WM_NOTIFY (UDN_DELTAPOS) to `parent`, which
// passes them to OnLessonSpin.
LessonBoxWindows MakeLessonBox(HWND parent, int id, int spinId, int x, int y, int width, int height,
                               const wchar_t* text);

// A UDN_DELTAPOS of a lesson box's arrows: steps the box and gives it the focus with its text
// selected. Returns what the notification must answer (nonzero: the arrows keep no position).
LRESULT OnLessonSpin(HWND box, const NMUPDOWN& change);

}  // namespace velumin
