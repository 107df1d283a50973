// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window seam: handlers reach controls only through these three properties, by control name
// (the names of the window's catalogue, as GB18030 text).
#include "core/text.h"

namespace velumin {

class Controls {
 public:
  virtual ~Controls() = default;
  // Caption of a label, content of an edit box.
  virtual Text text(const Text& name) const = 0;
  virtual void setText(const Text& name, const Text& value) = 0;
  // 1 = disabled, 0 = enabled.
  virtual int disabled(const Text& name) const = 0;
  virtual void setDisabled(const Text& name, int value) = 0;
  // 1 = checked; radio buttons and check boxes only.
  virtual int checked(const Text& name) const = 0;
};

}  // namespace velumin
