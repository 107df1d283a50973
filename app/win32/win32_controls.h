// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window seam over Win32 controls: each catalogue name maps to its child window.
#include <windows.h>

#include <functional>
#include <map>

#include "core/control_catalogue.h"
#include "core/controls.h"

namespace velumin {

class Win32Controls : public Controls {
 public:
  // Called after a display box's text was written, so the window can pick the face of its language.
  using DisplayWritten = std::function<void(HWND box, const Text& value)>;

  void add(const Text& name, ControlKind kind, HWND window);
  // The spin arrows of a lesson box: enabled and disabled with it.
  void attachSpin(const Text& name, HWND spin);
  void onDisplayWritten(DisplayWritten callback) { display_written_ = std::move(callback); }
  // nullptr for the hidden data-source component and for unknown names.
  HWND find(const Text& name) const;

  Text text(const Text& name) const override;
  void setText(const Text& name, const Text& value) override;
  int disabled(const Text& name) const override;
  void setDisabled(const Text& name, int value) override;
  int checked(const Text& name) const override;

 private:
  struct Control {
    ControlKind kind;
    HWND window = nullptr;
    HWND spin = nullptr;
    // Labels and the component keep their state here: a disabled label reads the same as an
    // enabled one, and the component has no window.
    int disabled = 0;
  };
  const Control* lookup(const Text& name) const;

  std::map<Text, Control> controls_;
  DisplayWritten display_written_;
};

}  // namespace velumin
