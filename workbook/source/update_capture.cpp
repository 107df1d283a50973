// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "workbook/source/update_capture.h"

#include <sqlite3.h>

#include <cstring>

#include "core/conversions.h"
#include "workbook/source/sheet_layout.h"

namespace velumin {

// Maps a stored value to the cell it means for its column. NULL stays Null. A number becomes
// Number in a numeric column, or its text form in a text column. Text in a numeric column must
// read as a whole number: "12" becomes Number 12, while "12a" becomes Bad and keeps its text.
// Blobs are Bad.
Normal Normalise(sqlite3_value* v, bool numeric) {
  Normal n;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return n;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      if (numeric) {
        n.kind = Normal::Number;
        n.number = sqlite3_value_double(v);
      } else {
        n.kind = Normal::Text;
        n.text = NumberToText(sqlite3_value_double(v));
      }
      return n;
    case SQLITE_TEXT: {
      std::string s(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                    static_cast<size_t>(sqlite3_value_bytes(v)));
      // Empty text counts as Null, so '' and NULL read as the same empty cell.
      if (s.empty()) return n;
      if (!numeric) {
        n.kind = Normal::Text;
        n.text = std::move(s);
      } else if (auto number = ReadWholeNumber(s)) {
        n.kind = Normal::Number;
        n.number = *number;
      } else {
        n.kind = Normal::Bad;
        n.text = std::move(s);
      }
      return n;
    }
    default:
      n.kind = Normal::Bad;
      return n;
  }
}

// The value needs rewriting when its SQLite type differs from the kind it was normalised to. For
// example, text "12" in a numeric column normalises to Number, and since its type is TEXT this
// returns true.
bool NeedsRewrite(sqlite3_value* v, const Normal& n) {
  const int type = sqlite3_value_type(v);
  switch (n.kind) {
    case Normal::Null:
      return type != SQLITE_NULL;
    case Normal::Number:
      return type != SQLITE_FLOAT && type != SQLITE_INTEGER;
    case Normal::Text:
      return type != SQLITE_TEXT;
    case Normal::Bad:
      // A Bad value has no canonical form to rewrite to, so it is left as stored.
      return false;
  }
  return false;
}

void UpdateCapture::FreeValue::operator()(sqlite3_value* v) const { sqlite3_value_free(v); }

// Only the pointer to `table` is kept, not a copy. A connection has one pre-update hook, so this
// replaces any hook installed earlier.
void UpdateCapture::Install(sqlite3* db, const char* table) {
  table_ = table;
  sqlite3_preupdate_hook(db, &UpdateCapture::Hook, this);
}

// Changes left over from a round that was never stopped are discarded here.
void UpdateCapture::Start() {
  changes_.clear();
  collecting_ = true;
}

std::vector<UpdateCapture::Change> UpdateCapture::Stop() {
  collecting_ = false;
  // The clear puts the moved-from vector into a known empty state for the next round.
  std::vector<Change> changes = std::move(changes_);
  changes_.clear();
  return changes;
}

void UpdateCapture::Hook(void* self, sqlite3* db, int op, const char*, const char* table, long long old_rowid,
                         long long) {
  auto* e = static_cast<UpdateCapture*>(self);
  // Only UPDATEs are recorded, and only on the installed table, matched case-insensitively, while
  // collecting. Inserts and deletes pass through.
  if (!e->collecting_ || op != SQLITE_UPDATE || sqlite3_stricmp(table, e->table_) != 0) return;
  const int n = sqlite3_preupdate_count(db);
  for (int i = 0; i < n; ++i) {
    sqlite3_value* before = nullptr;
    sqlite3_value* after = nullptr;
    // A column whose old or new value cannot be read is skipped rather than recorded.
    if (sqlite3_preupdate_old(db, i, &before) != SQLITE_OK ||
        sqlite3_preupdate_new(db, i, &after) != SQLITE_OK) {
      continue;
    }
    const int tb = sqlite3_value_type(before), ta = sqlite3_value_type(after);
    bool same = false;
    // NULL equals only NULL. Integers and floats are compared as doubles, so 1 and 1.0 are the
    // same. Other values of the same type are compared byte by byte. Values of different
    // non-numeric types always differ, so INTEGER 1 against TEXT '1' is recorded.
    if (tb == SQLITE_NULL || ta == SQLITE_NULL) {
      same = tb == ta;
    } else if ((tb == SQLITE_INTEGER || tb == SQLITE_FLOAT) && (ta == SQLITE_INTEGER || ta == SQLITE_FLOAT)) {
      same = sqlite3_value_double(before) == sqlite3_value_double(after);
    } else if (tb == ta) {
      const int nb = sqlite3_value_bytes(before), na = sqlite3_value_bytes(after);
      same = nb == na && (nb == 0 || std::memcmp(sqlite3_value_blob(before), sqlite3_value_blob(after),
                                                 static_cast<size_t>(nb)) == 0);
    }
    if (same) continue;
    Change change;
    change.rowid = old_rowid;
    change.column = i;
    // The pre-update values live only during the hook, so they are duplicated, and FreeValue
    // releases the copies.
    change.old_value.reset(sqlite3_value_dup(before));
    change.new_value.reset(sqlite3_value_dup(after));
    e->changes_.push_back(std::move(change));
  }
}

}  // namespace velumin
