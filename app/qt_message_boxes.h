// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Message boxes as the program shows them: only OK, no owner, modal for the whole application.
#include "core/message_box.h"

namespace velumin {

class QtMessageBoxes : public MessageBoxes {
 protected:
  void present(const Text& text, const Text& title, 图标 icon) override;
};

}  // namespace velumin
