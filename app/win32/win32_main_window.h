// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's one window as a native Win32 window: the controls of the catalogue (group boxes as
// parents of their controls), their own behaviour, and the bindings of their events to the handlers.
#include <windows.h>

#include <functional>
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
  void buildControls();
  void bindHandlers();
  void onDisplayWritten(HWND box, const Text& value);
  // Only the checked radio button of a group box is a tab stop, as in the Linux window.
  void updateRadioTabStops(HWND container);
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
  std::map<int, std::function<void()>> clicks_;  // by control identifier
};

}  // namespace velumin
