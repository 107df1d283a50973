// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Launch to window shown: the real program on the bundled sample and on a 23,000-word list against a
// bare Qt window with one CJK label (the floor), in interleaved rounds on one display, so that a
// machine busy with other work slows all three alike. "Shown" is the window manager mapping the
// program's frame (the program shows its window only when the count is in it); memory is the peak
// resident size. Needs DISPLAY with a window manager (app/tests/virtual_display.sh).
//   velumin_startup_bench [ROUNDS [OTHER]]
// OTHER is another build of the program (an earlier one, say) to run beside this one in the same rounds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "workbook/bench/bench_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kWorkbookName[] = "新标准日本语初级词汇表.xls";
constexpr int kLargeWords = 23000;

struct Case {
  const char* name;
  std::string program, folder, title;
  std::vector<double> ms, mib;
};

struct Display {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;

  bool Open() {
    int screen_number = 0;
    connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection)) return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
    root = it.data->root;
    // Maps of the root's children: the window manager's frames.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return true;
  }

  // Drops whatever events are queued (the previous run's unmaps and destroys).
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection)) free(e);
  }

  // Waits for a frame to be mapped; false after the deadline.
  bool WaitForMap(Clock::time_point deadline) {
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(connection)) {
        const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
        free(e);
        if (mapped) return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || xcb_connection_has_error(connection)) return false;
      poll(&fd, 1, static_cast<int>(left));
    }
  }

  // The title of the newest managed window, to be sure the run showed the window it should have (a
  // message box would be shown just as fast).
  std::string NewestTitle() {
    auto atom = [&](const char* name) {
      xcb_intern_atom_reply_t* r =
          xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
      const xcb_atom_t a = r ? r->atom : 0;
      free(r);
      return a;
    };
    auto property = [&](xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
      xcb_get_property_reply_t* r = xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, w, name, type, 0, 1024), nullptr);
      std::string value;
      if (r)
        value.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
      free(r);
      return value;
    };
    const std::string clients = property(root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (clients.size() < sizeof(xcb_window_t)) return {};
    xcb_window_t newest;
    std::memcpy(&newest, clients.data() + clients.size() - sizeof newest, sizeof newest);
    return property(newest, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One launch: milliseconds to the frame's map and the peak resident MiB; false when it failed.
bool Launch(Display& display, const Case& c, double& ms, double& mib) {
  display.Drain();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(c.folder.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execl(c.program.c_str(), c.program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool shown = display.WaitForMap(start + std::chrono::seconds(20));
  ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // The window manager may publish the client a moment after it maps the frame.
  std::string title;
  for (int i = 0; shown && i < 100 && title != c.title; ++i) {
    if (i > 0) usleep(20 * 1000);
    title = display.NewestTitle();
  }
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  mib = usage.ru_maxrss / 1024.0;
  if (!shown) std::fprintf(stderr, "%s: no window within 20 s\n", c.name);
  if (shown && title != c.title)
    std::fprintf(stderr, "%s: showed \"%s\", not \"%s\"\n", c.name, title.c_str(), c.title.c_str());
  usleep(50 * 1000);  // the window manager lets go of the frame
  return shown && title == c.title;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
  Display display;
  if (!getenv("DISPLAY") || !display.Open()) {
    std::fprintf(stderr, "no X display (run it under app/tests/virtual_display.sh)\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "velumin-startup-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  const fs::path folder = pattern;
  fs::create_directories(folder / "sample");
  fs::create_directories(folder / "large");
  fs::copy_file(VELUMIN_SAMPLE, folder / "sample" / kWorkbookName);
  velumin::bench::WriteVocabularyWorkbook((folder / "large" / kWorkbookName).string(), kLargeWords);

  std::vector<Case> cases = {
      {"bare Qt window", VELUMIN_BARE_WINDOW, folder.string(), "Velumin floor", {}, {}},
      {"Velumin, sample", VELUMIN_PROGRAM, (folder / "sample").string(), "Velumin", {}, {}},
      {"Velumin, 23,000 words", VELUMIN_PROGRAM, (folder / "large").string(), "Velumin", {}, {}},
  };
  if (argc > 2) {
    cases.push_back({"other, sample", argv[2], (folder / "sample").string(), "Velumin", {}, {}});
    cases.push_back({"other, 23,000 words", argv[2], (folder / "large").string(), "Velumin", {}, {}});
  }
  bool ok = true;
  // One round of each unmeasured first: the page cache and the font cache are warm for all.
  for (int round = -1; round < rounds && ok; ++round)
    for (size_t i = 0; i < cases.size() && ok; ++i) {
      Case& c =
          cases[(i + static_cast<size_t>(std::max(round, 0))) % cases.size()];  // each goes first in turn
      double ms = 0, mib = 0;
      ok = Launch(display, c, ms, mib);
      if (round >= 0) {
        c.ms.push_back(ms);
        c.mib.push_back(mib);
      }
    }
  fs::remove_all(folder);
  if (!ok) return 1;

  const double floor = Median(cases[0].ms);
  std::printf(
      "launch to window shown, %d interleaved rounds (median ms, min ms, peak MiB, ratio to the floor)\n",
      rounds);
  for (const Case& c : cases) {
    std::vector<double> ratios;  // round by round, against the floor of the same round
    for (size_t r = 0; r < c.ms.size(); ++r) ratios.push_back(c.ms[r] / cases[0].ms[r]);
    std::printf("  %-24s %7.1f %7.1f %6.1f   %.2fx (round by round %.2fx)\n", c.name, Median(c.ms),
                *std::min_element(c.ms.begin(), c.ms.end()), Median(c.mib), Median(c.ms) / floor,
                Median(ratios));
  }
  std::printf("goals: sample <= 1.15x, 23,000 words <= 1.25x\n");
  return 0;
}
