// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What an update changed, cell by cell: SQLite's pre-update hook records every column whose value an
// update statement changes, and each recorded value is read as the cell it means in a numeric or a
// text column (the empty text stored as NULL, a number-like text in a numeric column as its number).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace velumin {

struct Normal {
  enum Kind { Null, Number, Text, Bad } kind = Null;
  double number = 0;
  std::string text;  // UTF-8
  bool operator==(const Normal&) const = default;
};

// What a stored value means for a column of this type.
Normal Normalise(sqlite3_value* v, bool numeric);

// True when the stored value is not already the canonical one for its column.
bool NeedsRewrite(sqlite3_value* v, const Normal& n);

class UpdateCapture {
 public:
  struct FreeValue {
    void operator()(sqlite3_value* v) const;
  };
  struct Change {
    std::int64_t rowid = 0;
    int column = 0;
    std::unique_ptr<sqlite3_value, FreeValue> old_value;
    std::unique_ptr<sqlite3_value, FreeValue> new_value;
  };

  // Hooks `db`; changes to `table` (which must outlive the capture) are recorded between Start and Stop.
  void Install(sqlite3* db, const char* table);
  void Start();
  // The changes recorded since Start, in the order SQLite made them; recording stops.
  std::vector<Change> Stop();

 private:
  static void Hook(void* self, sqlite3* db, int op, const char* db_name, const char* table,
                   long long old_rowid, long long new_rowid);

  const char* table_ = "";
  bool collecting_ = false;
  std::vector<Change> changes_;
};

}  // namespace velumin
