// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window seam over Qt widgets: controls are found by objectName, which is the catalogue name.
#include "core/controls.h"

class QWidget;

namespace velumin {

// Property of a multi-line box holding its paragraph alignment (an int of Qt::Alignment).
inline constexpr char kBoxAlignment[] = "boxAlignment";
// Property of a display box holding the margin its text keeps from the box's edges, in pixels.
inline constexpr char kBoxMargin[] = "boxMargin";

class QtControls : public Controls {
 public:
  explicit QtControls(QWidget* window) : window_(window) {}

  Text text(const Text& name) const override;
  void setText(const Text& name, const Text& value) override;
  int disabled(const Text& name) const override;
  void setDisabled(const Text& name, int value) override;
  int checked(const Text& name) const override;

 private:
  // nullptr for the hidden data-source component and for names the window does not have.
  QWidget* find(const Text& name) const;

  QWidget* window_;
  int database_disabled_ = 0;  // 外部数据库1 has no widget, only this state
};

}  // namespace velumin
