// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/win32_hotkey_service.h"

#include <gtest/gtest.h>

#include <vector>

namespace velumin {
namespace {

// A hidden window for the registrations; STATIC needs no class of our own.
HWND MakeWindow() {
  // WS_POPUP without WS_VISIBLE keeps the window hidden; its handle only serves as the owner of
  // registrations.
  return CreateWindowExW(0, L"STATIC", L"hotkey test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// One feedback call as the service raised it; the defaulted comparison lets whole sequences be
// checked with EXPECT_EQ.
struct Press {
  NativeHandle target;
  std::int32_t identifier, second;
  bool operator==(const Press&) const = default;
};

class Win32HotkeyTest : public ::testing::Test {
 protected:
  // Two windows: the service registers for window, while other only probes whether a key is taken.
  void SetUp() override {
    window = MakeWindow();
    other = MakeWindow();
    ASSERT_TRUE(window && other);
    service.setFeedback([this](NativeHandle t, std::int32_t id, std::int32_t s) {
      presses.push_back({t, id, s});
    });
  }
  void TearDown() override {
    DestroyWindow(window);
    DestroyWindow(other);
  }
  NativeHandle W() const { return reinterpret_cast<NativeHandle>(window); }
  // Whether another window could take the key right now, i.e. nobody holds it.
  bool Free(int key, UINT modifiers = 0) {
    // RegisterHotKey fails while any window holds the same key and modifiers, so success here
    // means the key is free; it is given back at once.
    if (!RegisterHotKey(other, 1, modifiers, key)) return false;
    UnregisterHotKey(other, 1);
    return true;
  }

  HWND window = nullptr, other = nullptr;
  Win32HotkeyService service;
  std::vector<Press> presses;
};

TEST_F(Win32HotkeyTest, HoldsTheKeysWithTheSystemUnderOneSequenceOfIdentifiers) {
  const int keys[] = {kVkLeft, kVkRight, kVkUp, kVkDown, kVkSpace};
  std::int32_t expected = HotkeyService::kFirstIdentifier;
  for (int key : keys) {
    // Each key takes the next identifier, 33001 through 33005, and from then on is held
    // system-wide.
    EXPECT_EQ(service.Register(W(), 0x4444, 0, key), expected++);
    EXPECT_FALSE(Free(key)) << key;
  }
  for (std::int32_t id = HotkeyService::kFirstIdentifier; id < expected; ++id)
    EXPECT_TRUE(service.Unregister(W(), id));
  for (int key : keys) EXPECT_TRUE(Free(key)) << key;
  // a new activation: new identifiers, never the old ones
  EXPECT_EQ(service.Register(W(), 0x4444, 0, kVkLeft), expected);
  // expected - 1 is the last identifier of the first round, already released, so it is refused
  // just like 0.
  EXPECT_FALSE(service.Unregister(W(), expected - 1));
  EXPECT_FALSE(service.Unregister(W(), 0));
  EXPECT_TRUE(service.Unregister(W(), expected));
}

TEST_F(Win32HotkeyTest, AKeyHeldElsewhereFailsAloneAndStillUsesUpItsIdentifier) {
  // Another window holds Space first, so the service's grab fails: Register returns 0 yet uses up
  // 33001, and Right gets 33002.
  ASSERT_TRUE(RegisterHotKey(other, 7, 0, kVkSpace));
  EXPECT_EQ(service.Register(W(), 1, 0, kVkSpace), 0);
  EXPECT_EQ(service.Register(W(), 1, 0, kVkRight), HotkeyService::kFirstIdentifier + 1);
  UnregisterHotKey(other, 7);
  EXPECT_TRUE(service.Unregister(W(), HotkeyService::kFirstIdentifier + 1));
}

TEST_F(Win32HotkeyTest, AHotkeyMessageBecomesTheFeedbackOfTheRegistrationsTarget) {
  const std::int32_t right = service.Register(W(), 0x4444, 0, kVkRight);
  const std::int32_t down = service.Register(W(), 0x4444, 0, kVkDown);
  const auto message = [&](UINT modifiers, int key) {
    // Builds what the system would post: wparam is the fixed per-key identifier, and lparam
    // carries the modifiers low and the key high; e.g. Down gives wparam 40 and lparam 40 << 16.
    return service.OnHotkeyMessage(Win32HotkeyService::SystemIdentifier(modifiers, key),
                                   MAKELPARAM(modifiers, key));
  };
  EXPECT_TRUE(message(0, kVkDown));
  EXPECT_TRUE(message(0, kVkRight));
  EXPECT_TRUE(message(0, kVkRight));           // auto-repeat: every press counts
  EXPECT_FALSE(message(MOD_SHIFT, kVkRight));  // not registered with Shift
  EXPECT_FALSE(message(0, kVkLeft));
  // Feedback follows the order of arrival, not of registration, and carries the registration's
  // target with 0 as the third value.
  EXPECT_EQ(presses, (std::vector<Press>{{0x4444, down, 0}, {0x4444, right, 0}, {0x4444, right, 0}}));
  service.Unregister(W(), right);
  EXPECT_FALSE(message(0, kVkRight));  // released: no feedback even if a message was still queued
  service.Unregister(W(), down);
}

}  // namespace
}  // namespace velumin
