// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_main_window.h"

#include <commctrl.h>

#include <string>

#include "app/click_bindings.h"
#include "app/win32/win32_control_factory.h"
#include "app/win32/win32_lesson_box.h"
#include "app/win32/win32_text.h"
#include "core/control_catalogue.h"
#include "drill/prompt_language.h"
#include "hotkeys/hotkey_dispatch.h"

namespace velumin {

namespace {

const COLORREF kDisplayBackground = RGB(199, 237, 204);
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void RegisterWindowClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(instance, Win32MainWindow::kClassName, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  // the image itself, 64 x 47, and the system's small size for the caption bar
  wc.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(Win32MainWindow::kIconResource), IMAGE_ICON, 0, 0, 0));
  wc.hIconSm =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(Win32MainWindow::kIconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = Win32MainWindow::kClassName;
  RegisterClassExW(&wc);
}

}  // namespace

Win32MainWindow::Win32MainWindow(程序状态& state, DataSource& source, MessageBoxes& boxes)
    : environment_{state, controls_, source, boxes} {
  INITCOMMONCONTROLSEX common{sizeof common, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(instance, WindowProc);

  std::wstring captions;
  for (const ControlEntry& e : ControlCatalogue()) captions += WideFromUtf8(e.caption);
  fonts_ = ChooseWindowFonts(captions);
  displayBrush_ = CreateSolidBrush(kDisplayBackground);

  // Centred in the work area of the primary screen.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int x = area.left + (area.right - area.left - kOuterWidth) / 2;
  const int y = area.top + (area.bottom - area.top - kOuterHeight) / 2;
  window_ = CreateWindowExW(0, kClassName, L"Velumin", kWindowStyle, x, y, kOuterWidth, kOuterHeight, nullptr,
                            nullptr, instance, this);
  BuildControls(window_, fonts_, controls_, kFirstControlId, kFirstSpinId);
  controls_.onDisplayWritten([this](HWND box, const Text& value) { onDisplayWritten(box, value); });
  bindHandlers();
  showFocusCues();
}

Win32MainWindow::~Win32MainWindow() {
  if (IsWindow(window_)) DestroyWindow(window_);
  DeleteObject(displayBrush_);
}

HWND Win32MainWindow::control(const char* name) const { return controls_.find(Utf8ToText(name)); }

void Win32MainWindow::bindHandlers() {
  for (const ClickBinding& binding : ClickBindings())
    clicks_[GetDlgCtrlID(controls_.find(binding.control))] = binding.handler;

  // The feedback event of 标签4 carries the hotkey presses; 标签4 is the target on purpose, as in the
  // Qt window (main_window.cpp).
  const auto target = reinterpret_cast<NativeHandle>(control("标签4"));
  hotkeys_.setFeedback([this, target](NativeHandle to, std::int32_t identifier, std::int32_t second) {
    if (to == target) 热键分发(environment_, identifier, second);
  });
}

void Win32MainWindow::onDisplayWritten(HWND box, const Text& value) {
  // The prompt in the face of its language; the revealed entry is mostly Japanese.
  HFONT font = fonts_.displayJapanese;
  if (box == control("编辑框_显示") &&
      提示语言(controls_.text(Utf8ToText("标签_显示类型")), value) == TextLanguage::Chinese)
    font = fonts_.displayChinese;
  if (reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)) != font) {
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    FitLines(box);
  }
}

void Win32MainWindow::activated() {
  if (active_) return;
  active_ = true;
  注册热键(environment_, hotkeys_, reinterpret_cast<NativeHandle>(window_),
           reinterpret_cast<NativeHandle>(control("标签4")));
}

void Win32MainWindow::deactivated() {
  if (!active_) return;
  active_ = false;
  释放热键(environment_, hotkeys_, reinterpret_cast<NativeHandle>(window_));
}

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT Win32MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (HIWORD(wparam) != BN_CLICKED || lparam == 0) return 0;
      HWND from = reinterpret_cast<HWND>(lparam);
      // A radio button also reports a click when it merely takes the focus (Tab) unchecked: only
      // one that is checked has been chosen.
      if ((GetWindowLongW(from, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
          SendMessageW(from, BM_GETCHECK, 0, 0) != BST_CHECKED)
        return 0;
      if (auto it = clicks_.find(id); it != clicks_.end()) it->second(environment_);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      const int index = static_cast<int>(header->idFrom) - kFirstSpinId;
      if (header->code == UDN_DELTAPOS && index >= 0 && index < static_cast<int>(ControlCatalogue().size()))
        return OnLessonSpin(GetDlgItem(GetParent(header->hwndFrom), kFirstControlId + index),
                            *reinterpret_cast<const NMUPDOWN*>(lparam));
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      HWND from = reinterpret_cast<HWND>(lparam);
      if (from == control("编辑框_显示") || from == control("编辑框_显示全部")) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, kDisplayBackground);
        return reinterpret_cast<LRESULT>(displayBrush_);
      }
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_, focus)) savedFocus_ = focus;
        deactivated();
        return 0;
      }
      activated();
      if (!HIWORD(wparam)) {  // not minimised: the focus goes back where it was
        HWND focus = savedFocus_ && IsWindow(savedFocus_) && IsWindowEnabled(savedFocus_)
                         ? savedFocus_
                         : control("按钮_选词库");
        SetFocus(focus);
      }
      return 0;
    case WM_HOTKEY:
      hotkeys_.OnHotkeyMessage(wparam, lparam);
      return 0;
    case WM_CLOSE:
      deactivated();  // the keys go back to the system even when the window closes while active
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void Win32MainWindow::pressFocused() {
  HWND focus = GetFocus();
  if (!focus || !IsChild(window_, focus) || !IsWindowEnabled(focus)) return;
  wchar_t cls[16] = {};
  GetClassNameW(focus, cls, 16);
  if (_wcsicmp(cls, L"BUTTON") != 0) return;
  switch (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_AUTOCHECKBOX:
      SendMessageW(focus, BM_CLICK, 0, 0);
      break;
  }
}

void Win32MainWindow::showFocusCues() {
  // The system hides focus rectangles until the keyboard is first used; a keyboard user needs
  // them from the start, on every control.
  const WPARAM show = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS);
  SendMessageW(window_, WM_CHANGEUISTATE, show, 0);
  EnumChildWindows(
      window_,
      [](HWND child, LPARAM wparam) -> BOOL {
        SendMessageW(child, WM_UPDATEUISTATE, static_cast<WPARAM>(wparam), 0);
        return TRUE;
      },
      static_cast<LPARAM>(show));
}

void Win32MainWindow::show(int how) {
  ShowWindow(window_, how);
  UpdateWindow(window_);
}

void Win32MainWindow::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Esc closes the window whichever control has the focus, also an edit box that wants the key.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
        (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
      SendMessageW(window_, WM_CLOSE, 0, 0);
      continue;
    }
    // Return and keypad Enter act on the focused control as a click would; on any other control
    // they do nothing (no button is the default one).
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
        (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
      pressFocused();
      continue;
    }
    // Tab and Shift+Tab between the controls.
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace velumin
