// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testing/fake_controls.h"

#include <stdexcept>

#include "core/control_catalogue.h"
#include "core/encoding.h"

namespace velumin::testing {

// Each catalogue entry becomes one State keyed by its converted name, with its caption as the
// starting text; only radio entries get a group (their container), so every other control has an
// empty group and select refuses it.
FakeControls::FakeControls() {
  for (const ControlEntry& e : ControlCatalogue()) {
    // radio buttons exclude each other within their group box
    Text group = e.kind == ControlKind::Radio ? Utf8ToText(e.container) : Text();
    controls_[Utf8ToText(e.name)] =
        State{Utf8ToText(e.caption), e.disabled ? 1 : 0, e.checked ? 1 : 0, std::move(group)};
  }
}

// Both overloads throw out_of_range for a name missing from the catalogue, so a misspelt name such
// as text("x") fails the test instead of giving "".
FakeControls::State& FakeControls::at(const Text& name) {
  auto it = controls_.find(name);
  if (it == controls_.end()) throw std::out_of_range("no control named " + name);
  return it->second;
}

const FakeControls::State& FakeControls::at(const Text& name) const {
  auto it = controls_.find(name);
  if (it == controls_.end()) throw std::out_of_range("no control named " + name);
  return it->second;
}

Text FakeControls::text(const Text& name) const { return at(name).text; }

// Only the Controls overrides append to writes; select and setChecked record nothing, so a test's
// own arranging never shows up as a handler write.
void FakeControls::setText(const Text& name, const Text& value) {
  at(name).text = value;
  writes.push_back("text " + name + "=" + value);
}

int FakeControls::disabled(const Text& name) const { return at(name).disabled; }

void FakeControls::setDisabled(const Text& name, int value) {
  at(name).disabled = value;
  writes.push_back("disabled " + name + "=" + (value ? "1" : "0"));
}

int FakeControls::checked(const Text& name) const { return at(name).checked; }

// First unchecks every control sharing the group, the chosen one included, then checks the chosen
// one; radios in other group boxes keep their state.
void FakeControls::select(const Text& radio) {
  State& chosen = at(radio);
  if (chosen.group.empty()) throw std::invalid_argument(radio + " is not a radio button");
  for (auto& [name, state] : controls_)
    if (state.group == chosen.group) state.checked = 0;
  chosen.checked = 1;
}

// No group logic here, so a test can leave a whole group unchecked or check two radios of one
// group.
void FakeControls::setChecked(const Text& name, int value) { at(name).checked = value; }

}  // namespace velumin::testing
