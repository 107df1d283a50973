// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's one window as a native Win32 window: its messages, the keyboard (Tab, Return, Esc and
// the drill keys), and the bindings of the controls' events to the handlers. The controls themselves
// come from the control factory.
#include <windows.h>

#include <map>

#include "app/win32/win32_controls.h"
#include "app/win32/win32_fonts.h"
#include "core/handler_context.h"
#include "hotkeys/win32_hotkey_service.h"

namespace velumin {

class Win32MainWindow {
 public:
  // Outer size, frame and caption bar included.
  static constexpr int kOuterWidth = 648;
  static constexpr int kOuterHeight = 446;
  static constexpr wchar_t kClassName[] = L"VeluminMainWindow";
  // Control k of the catalogue (0-based) has the identifier kFirstControlId + k, the arrows of a
  // lesson box kFirstSpinId + k: clear of IDOK and IDCANCEL, which the dialog keys send.
  static constexpr int kFirstControlId = 1000;
  static constexpr int kFirstSpinId = 2000;
  // The icon resource.
  static constexpr int kIconResource = 1;

  Win32MainWindow(程序状态& state, DataSource& source, MessageBoxes& boxes);
  ~Win32MainWindow();
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  // What the handlers work on; start-up runs on it before the window is shown.
  处理环境& environment() { return environment_; }
  Controls& controls() { return controls_; }
  HWND handle() const { return window_; }

  void show(int how);
  // The message loop, until the window has been closed.
  void run();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void bindHandlers();
  void onDisplayWritten(HWND box, const Text& value);
  // Return on the focused button, radio button or check box: a click.
  void pressFocused();
  void showFocusCues();
  HWND control(const char* name) const;
  void activated();
  void deactivated();

  HWND window_ = nullptr;
  WindowFonts fonts_;
  HBRUSH displayBrush_ = nullptr;
  Win32Controls controls_;
  处理环境 environment_;
  Win32HotkeyService hotkeys_;
  bool active_ = false;
  HWND savedFocus_ = nullptr;
  std::map<int, void (*)(处理环境&)> clicks_;  // by control identifier
};

}  // namespace velumin
