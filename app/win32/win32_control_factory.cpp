// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_control_factory.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>

#include "app/win32/win32_display_box.h"
#include "app/win32/win32_lesson_box.h"
#include "app/win32/win32_text.h"
#include "core/control_catalogue.h"

namespace velumin {

namespace {

HMENU IdMenu(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

// Group boxes are the parents of their controls, but a button window passes nothing on: the
// notifications and colour requests of the controls inside go to the main window.
LRESULT CALLBACK GroupBoxProc(HWND group, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(group), message, wparam, lparam);
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(group, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(group, GroupBoxProc, 0);
      break;
  }
  return DefSubclassProc(group, message, wparam, lparam);
}

// The display boxes draw their text themselves: fitted whole into the box and each line in the face
// of its language, which an edit box cannot do; and black on green, where a disabled edit box
// (the revealed entry, disabled only so that it takes neither focus nor selection) draws grey. While
// the prompt holds a selection, the edit box draws it, so that the selection shows.
LRESULT CALLBACK DisplayBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR data) {
  DWORD start = 0, end = 0;
  if (message == WM_PAINT)
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (message == WM_PAINT && start == end) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(box, &paint);
    RECT client;
    GetClientRect(box, &client);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(box), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
    const bool prompt = (GetWindowLongW(box, GWL_STYLE) & ES_CENTER) != 0;
    DrawDisplayText(dc, client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE), text, prompt,
                    reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)),
                    *reinterpret_cast<const WindowFonts*>(data));
    EndPaint(box, &paint);
    return 0;
  }
  // A selection made or taken away changes what draws the box.
  if (message == WM_LBUTTONUP || message == WM_KEYUP || message == WM_KILLFOCUS || message == WM_SETFOCUS) {
    const LRESULT result = DefSubclassProc(box, message, wparam, lparam);
    InvalidateRect(box, nullptr, TRUE);
    return result;
  }
  // Tab leaves the box for the next control, as in the Linux window; a multi-line box would keep it.
  if (message == WM_GETDLGCODE)
    return DefSubclassProc(box, message, wparam, lparam) & ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
  if (message == WM_NCDESTROY) RemoveWindowSubclass(box, DisplayBoxProc, 0);
  return DefSubclassProc(box, message, wparam, lparam);
}

}  // namespace

// A display box draws its lines from the top, each as high as the face's full line. The CJK faces
// have tall lines, which would cut the one-line prompt off at the bottom and push the last line of
// the revealed entry out: the lines move up by half of what the face adds to the character height,
// so they sit in the box as the 27-pixel characters of a compact face would.
void FitLines(HWND box) {
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  RECT r;
  GetClientRect(box, &r);
  r.top -= std::max(0L, (metrics.tmHeight - kDisplayFontPixels) / 2);
  SendMessageW(box, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void BuildControls(HWND window, const WindowFonts& fonts, Win32Controls& controls, int firstControlId,
                   int firstSpinId) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto catalogue = ControlCatalogue();
  std::map<std::string, HWND> groups;
  std::map<std::string, bool> firstInGroup;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const ControlEntry& e = catalogue[i];
    const Text name = Utf8ToText(e.name);
    const int id = firstControlId + static_cast<int>(i);
    if (e.kind == ControlKind::Component) {  // the data source has no window
      controls.add(name, e.kind, nullptr);
      continue;
    }
    HWND parent = e.container ? groups.at(e.container) : window;
    const std::string container = e.container ? e.container : "";
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (!firstInGroup[container]) {
      style |= WS_GROUP;  // radio buttons are exclusive within their group box only
      firstInGroup[container] = true;
    }
    const std::wstring caption = WideFromUtf8(e.caption);
    const DWORD align = e.align == ControlAlign::Centre ? 1u : e.align == ControlAlign::Right ? 2u : 0u;
    HWND w = nullptr;
    HFONT font = fonts.gui;
    auto create = [&](DWORD exStyle, const wchar_t* cls, DWORD extra) {
      return CreateWindowExW(exStyle, cls, caption.c_str(), style | extra, e.x, e.y, e.width, e.height,
                             parent, IdMenu(id), instance, nullptr);
    };
    switch (e.kind) {
      case ControlKind::Group:
        w = create(WS_EX_CONTROLPARENT, L"BUTTON", BS_GROUPBOX);
        SetWindowSubclass(w, GroupBoxProc, 0, 0);
        groups[e.name] = w;
        break;
      case ControlKind::Label:
        // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2; SS_CENTERIMAGE: one line, vertically centred
        w = create(0, L"STATIC", align | SS_CENTERIMAGE | SS_NOPREFIX);
        break;
      case ControlKind::Button:
        w = create(0, L"BUTTON", BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER | WS_TABSTOP);
        break;
      case ControlKind::Radio:
        // a Tab stop each: the arrows are drill keys, so Tab is the only way to every radio button
        w = create(0, L"BUTTON", BS_AUTORADIOBUTTON | BS_LEFT | BS_VCENTER | WS_TABSTOP);
        break;
      case ControlKind::Check:
        w = create(0, L"BUTTON", BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER | WS_TABSTOP);
        break;
      case ControlKind::Line:
        // ES_LEFT, ES_CENTER and ES_RIGHT are 0, 1 and 2 as well
        w = create(WS_EX_CLIENTEDGE, L"EDIT", align | ES_AUTOHSCROLL | WS_TABSTOP);
        font = fonts.drawCount;
        break;
      case ControlKind::Lesson: {
        const LessonBoxWindows lesson = MakeLessonBox(parent, id, firstSpinId + static_cast<int>(i), e.x, e.y,
                                                      e.width, e.height, caption.c_str());
        w = lesson.box;
        controls.add(name, e.kind, w);
        controls.attachSpin(name, lesson.spin);
        break;
      }
      case ControlKind::Multi:
        // read-only, wrapping at the right edge, no scroll bars, no border
        w = create(0, L"EDIT", align | ES_MULTILINE | ES_READONLY | WS_TABSTOP);
        SendMessageW(w, EM_SETLIMITTEXT, 0, 0);
        SetWindowSubclass(w, DisplayBoxProc, 0, reinterpret_cast<DWORD_PTR>(&fonts));
        font = fonts.displayJapanese;
        break;
      case ControlKind::Component:
        break;
    }
    if (e.kind != ControlKind::Lesson) controls.add(name, e.kind, w);
    if (e.kind == ControlKind::Line) SendMessageW(w, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A CJK face gives an edit box margins as wide as a character: a 20-pixel lesson box would show
    // one digit of 45.
    if (e.kind == ControlKind::Lesson)
      SendMessageW(w, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    if (e.kind == ControlKind::Multi) FitLines(w);
    if (e.checked) SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
    if (e.disabled) controls.setDisabled(name, 1);
  }
  // Tab goes through the controls of the window before those of the group boxes, in catalogue
  // order: the dialog keys follow the z-order, so the group boxes go to the bottom, in order.
  for (const ControlEntry& e : catalogue)
    if (e.kind == ControlKind::Group)
      SetWindowPos(groups.at(e.name), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace velumin
