// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A second X client for the end-to-end test of the drill keys:
//   x11_key_probe grab KEYSYM  holds the key on the root window, as another program's hotkey would;
//   x11_key_probe window       shows a window named "velumin-probe".
// Either prints one line per key press it receives ("press <keysym hex>") and runs until killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Asks the server for the mapping of one keycode and returns its first keysym, or 0 when there is
// no reply or no keysym.
xcb_keysym_t KeysymOf(xcb_connection_t* c, xcb_keycode_t code) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  auto* reply = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, code, 1), nullptr);
  (void)setup;
  if (!reply) return 0;
  const xcb_keysym_t sym = reply->keysyms_per_keycode ? xcb_get_keyboard_mapping_keysyms(reply)[0] : 0;
  std::free(reply);
  return sym;
}

// Scans every keycode the server reports, one round trip each, and returns the first whose first
// keysym matches; 0 when none does.
xcb_keycode_t KeycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  for (int code = setup->min_keycode; code <= setup->max_keycode; ++code)
    if (KeysymOf(c, static_cast<xcb_keycode_t>(code)) == keysym) return static_cast<xcb_keycode_t>(code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_key_probe grab KEYSYM | window\n");
    return 2;
  }
  // A null display name connects to the display named in the environment.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // grab needs exactly one argument after it; with any other count it falls through to the usage
  // message.
  if (std::strcmp(argv[1], "grab") == 0 && argc == 3) {
    // The keysym is read as hex, the same form the press lines print.
    const auto keysym = static_cast<xcb_keysym_t>(std::strtoul(argv[2], nullptr, 16));
    const xcb_keycode_t code = KeycodeOf(c, keysym);
    // The same four lock combinations the service grabs, so the key stays held here whatever the
    // lock state, and the service's own grab meets an error.
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (uint16_t m : locks)
      if (xcb_generic_error_t* e = xcb_request_check(
              c,
              xcb_grab_key_checked(c, 1, screen->root, m, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
        std::fprintf(stderr, "grab failed: error %d\n", e->error_code);
        return 1;
      }
  } else if (std::strcmp(argv[1], "window") == 0) {
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string title = "velumin-probe";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(c, w);
  } else {
    std::fprintf(stderr, "usage: x11_key_probe grab KEYSYM | window\n");
    return 2;
  }
  // Sends every request before ready is printed, so a reader waiting for that line finds the grab
  // or window already asked for.
  xcb_flush(c);
  std::printf("ready\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    // The high bit marks an event sent by another client; masking it handles such events like real
    // ones.
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
      auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
      // Prints the first keysym of the pressed keycode, in hex.
      std::printf("press %x\n", KeysymOf(c, key->detail));
      std::fflush(stdout);
    }
    std::free(event);
  }
  return 0;
}
