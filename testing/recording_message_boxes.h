// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Message boxes for tests: remembers each box instead of blocking.
#include <functional>
#include <vector>

#include "core/message_box.h"

namespace velumin::testing {

class RecordingMessageBoxes : public MessageBoxes {
 public:
  struct Box {
    Text text;
    Text title;
    图标 icon;
  };
  std::vector<Box> boxes;
  // Runs while a box is open, as the window's events do inside a real one.
  std::function<void()> whileOpen;

 protected:
  void present(const Text& text, const Text& title, 图标 icon) override {
    boxes.push_back({text, title, icon});
    if (whileOpen) whileOpen();
  }
};

}  // namespace velumin::testing
