// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/hotkey_service.h"

namespace velumin {

std::int32_t HotkeyService::Register(NativeHandle window, NativeHandle target, int modifiers, int key) {
  const std::int32_t identifier = next_++;
  // one key, one holder: a second registration of a held key fails as the platform's would
  for (const auto& [id, h] : held_)
    if (h.modifiers == modifiers && h.key == key) return 0;
  if (!grab(window, modifiers, key)) return 0;
  held_[identifier] = Held{window, target, modifiers, key};
  return identifier;
}

bool HotkeyService::Unregister(NativeHandle window, std::int32_t identifier) {
  auto it = held_.find(identifier);
  if (it == held_.end() || it->second.window != window) return false;
  const Held h = it->second;
  held_.erase(it);
  ungrab(h.window, h.modifiers, h.key);
  return true;
}

bool HotkeyService::pressed(int modifiers, int key) {
  for (const auto& [identifier, h] : held_) {
    if (h.modifiers != modifiers || h.key != key) continue;
    // copies: the handler may release or register keys while it runs
    const Feedback feedback = feedback_;
    const NativeHandle target = h.target;
    const std::int32_t id = identifier;
    if (feedback) feedback(target, id, 0);
    return true;
  }
  return false;
}

}  // namespace velumin
