// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/statement_guard.h"

#include <sqlite3.h>

#include <algorithm>

namespace velumin {
namespace {

// The guard of a user statement, checked every kProgressSteps VM steps: a step budget, and a deadline
// for statements whose few steps are each slow (a 16 MB randomblob takes about 9 ms).
constexpr int kProgressSteps = 100;
constexpr long kProgressLimit = 10'000'000;  // x 100 VM steps: far beyond any sane statement
constexpr std::chrono::seconds kStatementDeadline{2};

}  // namespace

void StatementGuard::InstallAuthorizer(sqlite3* db) {
  sqlite3_set_authorizer(db, &StatementGuard::Authorize, this);
}

void StatementGuard::InstallProgressLimit(sqlite3* db) {
  sqlite3_progress_handler(db, kProgressSteps, &StatementGuard::Progress, this);
}

int StatementGuard::Authorize(void* self, int action, const char* a, const char* b, const char*,
                              const char*) {
  auto* g = static_cast<StatementGuard*>(self);
  if (g->trusted_) return SQLITE_OK;
  auto deny = [&] {
    g->denied_ = true;
    return SQLITE_DENY;
  };
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_READ:
      return a != nullptr && sqlite3_stricmp(a, kSheetTable) == 0 ? SQLITE_OK : deny();
    case SQLITE_UPDATE: {
      if (a == nullptr || sqlite3_stricmp(a, kSheetTable) != 0 || b == nullptr) return deny();
      // The rowid is the sheet row: never movable.
      const bool is_column =
          std::any_of(g->layout_.columns.begin(), g->layout_.columns.end(),
                      [&](const SheetColumn& c) { return sqlite3_stricmp(c.name.c_str(), b) == 0; });
      if (!is_column) return deny();
      g->saw_update_ = true;
      return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
      // Functions that reach files, load code or hand out pointers.
      static const char* const kDenied[] = {
          "load_extension", "readfile",         "writefile", "edit",           "fts3_tokenizer", "zipfile",
          "sqlar_compress", "sqlar_uncompress", "fts5",      "fts5_source_id", "sqlite_dbpage"};
      for (const char* f : kDenied) {
        if (b != nullptr && sqlite3_stricmp(b, f) == 0) return deny();
      }
      return SQLITE_OK;
    }
    default:
      return deny();
  }
}

int StatementGuard::Progress(void* self) {
  auto* g = static_cast<StatementGuard*>(self);
  if (g->trusted_) return 0;  // our own statements are bounded by the sheet
  return ++g->progress_calls_ > kProgressLimit || std::chrono::steady_clock::now() > g->deadline_ ? 1 : 0;
}

void StatementGuard::StartClock() {
  progress_calls_ = 0;
  deadline_ = std::chrono::steady_clock::now() + kStatementDeadline;
}

}  // namespace velumin
