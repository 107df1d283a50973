// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Message boxes through MessageBoxW: OK only, no owner, modal for the whole task.
#include "core/message_box.h"

namespace velumin {

class Win32MessageBoxes : public MessageBoxes {
 protected:
  void present(const Text& text, const Text& title, 图标 icon) override;
};

}  // namespace velumin
