// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The platform-free half of file_io.h: the tests' call observer.
#include "workbook/file/file_io.h"

namespace velumin::xls::io {

namespace {

struct Observed {
  CallObserver observer;
  int calls = 0;
};

Observed& State() {
  static Observed state;
  return state;
}

thread_local bool unobserved = false;

}  // namespace

void ObserveCalls(CallObserver observer) {
  State().observer = std::move(observer);
  State().calls = 0;
}

bool Observing() { return static_cast<bool>(State().observer); }

void LeaveUnobserved() { unobserved = true; }

Fault BeforeCall(const char* call) {
  if (unobserved) return Fault::None;
  Observed& s = State();
  if (!s.observer) return Fault::None;
  return s.observer(++s.calls, call);
}

}  // namespace velumin::xls::io
