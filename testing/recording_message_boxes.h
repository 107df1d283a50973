// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Message boxes for tests: remembers each box instead of blocking.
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
  void show(const Text& text, const Text& title, 图标 icon) override { boxes.push_back({text, title, icon}); }
  std::vector<Box> boxes;
};

}  // namespace velumin::testing
