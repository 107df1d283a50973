// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a user statement may do to the sheet's database: the authorizer lets it read and update the
// columns of [sheet1$] and nothing else, and the progress handler stops it past a step budget or a
// deadline. The table's own statements pass unguarded inside a Trusted scope.
#include <chrono>

#include "workbook/source/sheet_layout.h"

struct sqlite3;

namespace velumin {

inline constexpr char kSheetTable[] = "sheet1$";

class StatementGuard {
 public:
  // `layout` names the columns an update may set; it must outlive the guard.
  explicit StatementGuard(const SheetLayout& layout) : layout_(layout) {}
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;

  void InstallAuthorizer(sqlite3* db);
  // Only user statements need it; the load goes faster without.
  void InstallProgressLimit(sqlite3* db);

  // Before a user statement is prepared: forgets what the last one asked for.
  void BeginPrepare() {
    saw_update_ = false;
    denied_ = false;
  }
  bool saw_update() const { return saw_update_; }
  bool denied() const { return denied_; }

  // Before a user statement runs: a fresh budget of steps and a fresh deadline.
  void StartClock();

  // Our own statements pass the authorizer and the progress limit while one lives.
  class Trusted {
   public:
    explicit Trusted(StatementGuard& g) : g_(g), saved_(g.trusted_) { g_.trusted_ = true; }
    ~Trusted() { g_.trusted_ = saved_; }
    Trusted(const Trusted&) = delete;
    Trusted& operator=(const Trusted&) = delete;

   private:
    StatementGuard& g_;
    bool saved_;
  };

 private:
  static int Authorize(void* self, int action, const char* a, const char* b, const char* db,
                       const char* trigger);
  static int Progress(void* self);

  const SheetLayout& layout_;
  bool trusted_ = false;
  bool saw_update_ = false;
  bool denied_ = false;
  long progress_calls_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace velumin
