// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// In-memory controls for handler tests: the window's whole catalogue with its initial states.
// An unknown control name throws, so a misspelt name fails the test instead of reading "".
#include <map>
#include <string>
#include <vector>

#include "core/controls.h"

namespace velumin::testing {

class FakeControls : public Controls {
 public:
  struct State {
    Text text;
    int disabled = 0;
    int checked = 0;
    Text group;  // radio buttons: the group box whose radios exclude each other
  };

  // The catalogue as the window opens it.
  FakeControls();

  Text text(const Text& name) const override;
  void setText(const Text& name, const Text& value) override;
  int disabled(const Text& name) const override;
  void setDisabled(const Text& name, int value) override;
  int checked(const Text& name) const override;

  // What the user does: checks a radio button (unchecking the others of its group box) ...
  void select(const Text& radio);
  // ... or sets a check box / radio button state directly (no group logic).
  void setChecked(const Text& name, int value);

  // Every write by a handler, in order: "text <name>=<value>" and "disabled <name>=<0|1>".
  std::vector<Text> writes;

 private:
  State& at(const Text& name);
  const State& at(const Text& name) const;
  std::map<Text, State> controls_;
};

}  // namespace velumin::testing
