// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// User-facing failures: a box with only OK, no owner, modal for the application.
#include "core/text.h"

namespace velumin {

// Icon values as the platform's message-box flags number them.
enum class 图标 { 错误 = 16, 感叹号 = 48 };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Blocks until the user closes the box.
  void show(const Text& text, const Text& title, 图标 icon) {
    struct Closed {
      int& open;
      ~Closed() { --open; }
    } closed{++open_};
    present(text, title, icon);
  }
  // True while a box is open. The window's events still run inside it (its own message loop), so
  // a drill key that arrives then must be told apart from one pressed at the window.
  bool showing() const { return open_ > 0; }

 protected:
  virtual void present(const Text& text, const Text& title, 图标 icon) = 0;

 private:
  int open_ = 0;
};

}  // namespace velumin
