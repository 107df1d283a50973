// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The hotkey service: keys held for a window, handed out under identifiers of one sequence, and a
// press of a held key delivered as the feedback event of the registration's target. Each platform
// supplies the grab itself; the bookkeeping here is the same everywhere.
#include <cstdint>
#include <functional>
#include <map>

namespace velumin {

// A native handle as the window layer hands it over (window, or the control that gets the feedback).
using NativeHandle = std::uintptr_t;

// Modifier flags of a registration; 0 = no modifier key.
enum HotkeyModifier : int { kModAlt = 1, kModControl = 2, kModShift = 4 };

class HotkeyService {
 public:
  // The feedback event of a target: (target, identifier, 0).
  using Feedback = std::function<void(NativeHandle target, std::int32_t identifier, std::int32_t)>;

  static constexpr std::int32_t kFirstIdentifier = 33001;

  virtual ~HotkeyService() = default;

  // Holds virtual-key code `key` with exactly `modifiers` for `window`. Every call takes the next
  // identifier of the sequence, also a failing one, so identifiers are never reused. 0 on failure.
  std::int32_t Register(NativeHandle window, NativeHandle target, int modifiers, int key);
  // Releases what `identifier` holds for `window`. False for 0, unknown or already released ones.
  bool Unregister(NativeHandle window, std::int32_t identifier);
  // Whether `identifier` is held right now.
  bool Holds(std::int32_t identifier) const { return held_.count(identifier) != 0; }

  void setFeedback(Feedback feedback) { feedback_ = std::move(feedback); }

 protected:
  // The platform's grab of one key; false when it cannot be had (another program holds it).
  virtual bool grab(NativeHandle window, int modifiers, int key) = 0;
  virtual void ungrab(NativeHandle window, int modifiers, int key) = 0;

  // Called by the platform for every press of a held key (repeats included). True when a held
  // registration took it, so the platform swallows the key.
  bool pressed(int modifiers, int key);
  bool anyHeld() const { return !held_.empty(); }

 private:
  struct Held {
    NativeHandle window, target;
    int modifiers, key;
  };
  std::int32_t next_ = kFirstIdentifier;
  std::map<std::int32_t, Held> held_;
  Feedback feedback_;
};

// Virtual-key codes of the keys the drill uses.
inline constexpr int kVkSpace = 32, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;

}  // namespace velumin
