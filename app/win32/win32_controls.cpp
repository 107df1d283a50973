// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_controls.h"

#include <string>

#include "app/win32/win32_text.h"

namespace velumin {

// Replaces any earlier entry under the same name, so its spin and stored disabled flag start over
// at none and 0.
void Win32Controls::add(const Text& name, ControlKind kind, HWND window) {
  controls_[name] = Control{kind, window};
}

// Unknown names are ignored; it must follow `add` for the same name.
void Win32Controls::attachSpin(const Text& name, HWND spin) {
  auto it = controls_.find(name);
  if (it != controls_.end()) it->second.spin = spin;
}

// Reports an unknown name to the debugger and returns nullptr, which every caller below treats as
// "nothing to do".
const Win32Controls::Control* Win32Controls::lookup(const Text& name) const {
  auto it = controls_.find(name);
  if (it == controls_.end()) {
    OutputDebugStringW((L"no control named " + Wide(name) + L"\n").c_str());
    return nullptr;
  }
  return &it->second;
}

HWND Win32Controls::find(const Text& name) const {
  const Control* c = lookup(name);
  return c ? c->window : nullptr;
}

Text Win32Controls::text(const Text& name) const {
  HWND w = find(name);
  if (!w) return Text();
  std::wstring value(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  value.resize(static_cast<std::size_t>(GetWindowTextW(w, value.data(), static_cast<int>(value.size()))));
  return FromWide(value);
}

// The callback runs only for display boxes, after the new text is in the window, so it can read it
// back.
void Win32Controls::setText(const Text& name, const Text& value) {
  const Control* c = lookup(name);
  if (!c || !c->window) return;
  SetWindowTextW(c->window, Wide(value).c_str());
  if (c->kind == ControlKind::Multi && display_written_) display_written_(c->window, value);
}

// Labels and the component answer from the stored flag; other controls ask their window.
int Win32Controls::disabled(const Text& name) const {
  const Control* c = lookup(name);
  if (!c) return 0;
  if (c->kind == ControlKind::Label || c->kind == ControlKind::Component) return c->disabled;
  return IsWindowEnabled(c->window) ? 0 : 1;
}

// Any nonzero value disables; an unknown name is skipped without a debug message.
void Win32Controls::setDisabled(const Text& name, int value) {
  auto it = controls_.find(name);
  if (it == controls_.end()) return;
  Control& c = it->second;
  if (c.kind == ControlKind::Label || c.kind == ControlKind::Component) {
    c.disabled = value ? 1 : 0;
    return;
  }
  EnableWindow(c.window, value == 0);
  if (c.spin) EnableWindow(c.spin, value == 0);
}

// An indeterminate check box reads as 0, like an unchecked one.
int Win32Controls::checked(const Text& name) const {
  HWND w = find(name);
  return w && SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

}  // namespace velumin
