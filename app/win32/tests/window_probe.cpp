// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Looks at the running Velumin window from outside, as another Windows program of the same Wine
// session, and prints what it finds as one line of JSON (UTF-8): the main window's place, style,
// activation and focus, and every control by its catalogue name with its place in its parent, text,
// enabled and checked state; then the other visible top-level windows of the program (message boxes)
// with their title, owner, texts and buttons.
//
// Usage: window_probe.exe [PROCESS_ID]   (without one: the first Velumin window found)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/win32/win32_main_window.h"
#include "app/win32/win32_text.h"
#include "core/control_catalogue.h"

namespace {

using velumin::Utf8FromWide;
using velumin::Win32MainWindow;

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (unsigned char c : Utf8FromWide(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Bool(bool b) { return b ? "true" : "false"; }

std::wstring TextOf(HWND w) {
  wchar_t buffer[4096] = {};
  // WM_GETTEXT crosses the process boundary; GetWindowText would not ask another process's control
  SendMessageTimeoutW(w, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
  return buffer;
}

std::wstring ClassOf(HWND w) {
  wchar_t buffer[64] = {};
  GetClassNameW(w, buffer, 64);
  return buffer;
}

std::string Rect(const RECT& r) {
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) +
         "," + std::to_string(r.bottom - r.top) + "]";
}

// The catalogue name of a control by its identifier; its arrows are "name/arrows".
std::wstring NameOf(HWND w) {
  const int id = GetDlgCtrlID(w);
  const auto catalogue = velumin::ControlCatalogue();
  const int count = static_cast<int>(catalogue.size());
  if (id >= Win32MainWindow::kFirstControlId && id < Win32MainWindow::kFirstControlId + count)
    return velumin::WideFromUtf8(catalogue[id - Win32MainWindow::kFirstControlId].name);
  if (id >= Win32MainWindow::kFirstSpinId && id < Win32MainWindow::kFirstSpinId + count)
    return velumin::WideFromUtf8(catalogue[id - Win32MainWindow::kFirstSpinId].name) + L"/arrows";
  return L"#" + std::to_wstring(id);
}

std::string Controls(HWND main) {
  std::vector<HWND> all;
  EnumChildWindows(
      main, [](HWND w, LPARAM out) { return reinterpret_cast<std::vector<HWND>*>(out)->push_back(w), TRUE; },
      reinterpret_cast<LPARAM>(&all));
  std::string out = "{";
  for (HWND w : all) {
    RECT r;
    GetWindowRect(w, &r);
    HWND parent = GetParent(w);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    DWORD_PTR checked = 0;
    if (_wcsicmp(ClassOf(w).c_str(), L"Button") == 0)
      SendMessageTimeoutW(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &checked);
    if (out.size() > 1) out += ",";
    out += Json(NameOf(w)) + ":{\"class\":" + Json(ClassOf(w)) + ",\"rect\":" + Rect(r) +
           ",\"parent\":" + Json(parent == main ? L"" : NameOf(parent)) + ",\"text\":" + Json(TextOf(w)) +
           ",\"enabled\":" + Bool(IsWindowEnabled(w)) + ",\"visible\":" + Bool(IsWindowVisible(w)) +
           ",\"tabstop\":" + Bool(style & WS_TABSTOP) + ",\"style\":" + std::to_string(style) +
           ",\"checked\":" + Bool(checked == BST_CHECKED) + "}";
  }
  return out + "}";
}

struct Found {
  DWORD process = 0;
  HWND main = nullptr;
  std::vector<HWND> others;
};

// First pass: the main window (of the process, when one is named); second: that process's other
// visible top-level windows.
BOOL CALLBACK FindMain(HWND w, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if ((found->process && process != found->process) || ClassOf(w) != Win32MainWindow::kClassName) return TRUE;
  found->main = w;
  found->process = process;
  return FALSE;
}

BOOL CALLBACK FindOthers(HWND w, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process == found->process && w != found->main && IsWindowVisible(w)) found->others.push_back(w);
  return TRUE;
}

std::string Box(HWND box) {
  std::string texts = "[", buttons = "[";
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const std::wstring cls = ClassOf(c), text = TextOf(c);
    if (_wcsicmp(cls.c_str(), L"Button") == 0)
      buttons += (buttons.size() > 1 ? "," : "") + Json(text);
    else if (_wcsicmp(cls.c_str(), L"Static") == 0 && !text.empty())
      texts += (texts.size() > 1 ? "," : "") + Json(text);
  }
  RECT r;
  GetWindowRect(box, &r);
  return "{\"title\":" + Json(TextOf(box)) + ",\"class\":" + Json(ClassOf(box)) +
         ",\"owner\":" + Bool(GetWindow(box, GW_OWNER) != nullptr) + ",\"texts\":" + texts +
         "],\"buttons\":" + buttons + "],\"rect\":" + Rect(r) + "}";
}

// Whether the control draws its focus rectangle: the system hides them until the keyboard is used,
// unless the window has cleared that state.
bool FocusCuesShown(HWND control) {
  DWORD_PTR state = 0;
  if (!SendMessageTimeoutW(control, WM_QUERYUISTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &state)) return false;
  return !(state & UISF_HIDEFOCUS);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Found found;
  found.process = argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 0;
  EnumWindows(FindMain, reinterpret_cast<LPARAM>(&found));
  if (found.process) EnumWindows(FindOthers, reinterpret_cast<LPARAM>(&found));
  std::string out = "{";
  if (found.main) {
    RECT outer, client, work;
    GetWindowRect(found.main, &outer);
    GetClientRect(found.main, &client);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(found.main, nullptr), &gui);
    const HWND focus = gui.hwndFocus;
    out += "\"main\":{\"title\":" + Json(TextOf(found.main)) + ",\"rect\":" + Rect(outer) +
           ",\"client\":" + Rect(client) + ",\"work\":" + Rect(work) + ",\"screen\":[" +
           std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "," +
           std::to_string(GetSystemMetrics(SM_CYSCREEN)) +
           "],\"style\":" + std::to_string(GetWindowLongW(found.main, GWL_STYLE)) +
           ",\"enabled\":" + Bool(IsWindowEnabled(found.main)) +
           ",\"visible\":" + Bool(IsWindowVisible(found.main)) +
           ",\"active\":" + Bool(gui.hwndActive == found.main) +
           ",\"focus\":" + Json(focus && IsChild(found.main, focus) ? NameOf(focus) : L"") +
           ",\"focusCues\":" + Bool(focus && FocusCuesShown(focus)) +
           ",\"controls\":" + Controls(found.main) + "},";
  }
  out += "\"others\":[";
  for (std::size_t i = 0; i < found.others.size(); ++i) out += (i ? "," : "") + Box(found.others[i]);
  out += "]}\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  return found.main || !found.others.empty() ? 0 : 1;
}
