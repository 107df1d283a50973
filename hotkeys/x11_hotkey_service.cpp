// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/x11_hotkey_service.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <cstdlib>
#include <vector>

namespace velumin {
namespace {

// The lock modifiers a user may have on: a grab is made under each combination, so Caps Lock or
// Num Lock does not turn the key back into a plain key.
const std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                       XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Caps Lock and Num Lock bits, stripped from an event's state so that a press under a lock matches
// the registration made without it.
constexpr std::uint16_t kLocks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

// Maps the drill's virtual keys to X keysyms; 0 for any other key makes keycodeFor, and so grab,
// fail.
std::uint32_t KeysymFor(int key) {
  switch (key) {
    case kVkSpace:
      return 0x0020;  // XK_space
    case kVkLeft:
      return 0xff51;
    case kVkUp:
      return 0xff52;
    case kVkRight:
      return 0xff53;
    case kVkDown:
      return 0xff54;
    default:
      return 0;
  }
}

std::uint16_t XMask(int modifiers) {
  std::uint16_t mask = 0;
  if (modifiers & kModShift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & kModControl) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & kModAlt) mask |= XCB_MOD_MASK_1;
  return mask;
}

// The reverse of XMask: any bit beyond Shift, Control and Mod1 is dropped.
int Modifiers(std::uint16_t state) {
  int modifiers = 0;
  if (state & XCB_MOD_MASK_SHIFT) modifiers |= kModShift;
  if (state & XCB_MOD_MASK_CONTROL) modifiers |= kModControl;
  if (state & XCB_MOD_MASK_1) modifiers |= kModAlt;
  return modifiers;
}

}  // namespace

// Grabs go on the first screen's root window; the application object must exist when this runs.
X11HotkeyService::X11HotkeyService(xcb_connection_t* connection) : connection_(connection) {
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  QCoreApplication::instance()->installNativeEventFilter(this);
}

// The application may already be gone at destruction, so the filter is removed only while it
// exists.
X11HotkeyService::~X11HotkeyService() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Reads the whole keymap in one request on each call, so every grab sees the current keymap.
// Returns the lowest keycode carrying the keysym at any level, or 0; with per 2, keycode min + 3
// sits at entries 6 and 7.
std::uint8_t X11HotkeyService::keycodeFor(int key) const {
  const std::uint32_t keysym = KeysymFor(key);
  if (keysym == 0) return 0;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int per = reply->keysyms_per_keycode;
  std::uint8_t found = 0;
  for (int i = 0; i < count && !found; ++i)
    for (int j = 0; j < per; ++j)
      if (syms[i * per + j] == keysym) {
        found = static_cast<std::uint8_t>(setup->min_keycode + i);
        break;
      }
  std::free(reply);
  return found;
}

bool X11HotkeyService::grab(NativeHandle, int modifiers, int key) {
  const std::uint8_t keycode = keycodeFor(key);
  if (keycode == 0) return false;
  // Recorded before the grabs so that ungrab and the event filter use this keycode even if the
  // keymap changes later.
  keycodes_[key] = keycode;
  std::vector<std::uint16_t> done;
  for (std::uint16_t lock : kLockVariants) {
    const std::uint16_t mask = XMask(modifiers) | lock;
    // A checked request waits for the server, so a conflicting grab by another client shows up
    // here; e.g. Right with no modifiers tries masks 0, Lock, Mod2 and Lock|Mod2 in that order.
    xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection_, 1, root_, mask, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      // another client holds the key: give back the variants taken so far
      std::free(error);
      for (std::uint16_t m : done) xcb_ungrab_key(connection_, keycode, root_, m);
      xcb_flush(connection_);
      return false;
    }
    done.push_back(mask);
  }
  return true;
}

// Releases all four lock variants with the keycode recorded at grab time; a key never recorded is
// skipped.
void X11HotkeyService::ungrab(NativeHandle, int modifiers, int key) {
  const auto it = keycodes_.find(key);
  if (it == keycodes_.end()) return;
  const std::uint8_t keycode = it->second;
  for (std::uint16_t lock : kLockVariants)
    xcb_ungrab_key(connection_, keycode, root_, XMask(modifiers) | lock);
  xcb_flush(connection_);
}

bool X11HotkeyService::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  // Only xcb events are looked at, and none while nothing is held; false lets Qt deliver the event
  // as usual.
  if (type != "xcb_generic_event_t" || !anyHeld()) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const std::uint8_t kind = event->response_type & 0x7f;
  if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (key->event != root_) return false;  // only what our grabs bring
  // Maps the X keycode back to its virtual key through the keycodes grab recorded.
  for (const auto& [vk, keycode] : keycodes_) {
    if (keycode != key->detail) continue;
    const int modifiers = Modifiers(key->state & ~kLocks);
    // a release belongs to the grabbed press: swallowed, never a second press
    return kind == XCB_KEY_PRESS ? pressed(modifiers, vk) : true;
  }
  return false;
}

}  // namespace velumin
