// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window's controls, once: every window layer builds its controls from this table and the test
// doubles load their initial states from it, so the three cannot drift apart. Texts are UTF-8 (this
// file is compiled without the GB18030 literals of the logic); convert at the edge that needs them.
#include <cstddef>
#include <span>

namespace velumin {

enum class ControlKind {
  Group,   // group box: holds the controls that name it as container
  Label,   // one line, no border
  Button,  // push button; "\r\n" breaks its caption, "&" marks the mnemonic
  Radio,   // exclusive within its group box
  Check,
  Line,       // single-line edit box, any text
  Lesson,     // single-line short-integer edit box with spin arrows, 1 to 48
  Multi,      // multi-line read-only display box
  Component,  // the external-database component: no visible control
};

enum class ControlAlign { Left, Centre, Right };

struct ControlEntry {
  const char* name;
  ControlKind kind;
  const char* container;  // nullptr: the window's client area
  int x, y, width, height;
  const char* caption;  // caption or initial content
  bool disabled;        // at start
  bool checked;         // at start; radio buttons and check boxes
  ControlAlign align;   // labels and edit boxes
};

// In reading order, which is also the Tab order.
std::span<const ControlEntry> ControlCatalogue();

}  // namespace velumin
