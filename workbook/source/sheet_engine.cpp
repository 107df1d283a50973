// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sheet_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/conversions.h"
#include "core/encoding.h"
#include "workbook/source/sqlite_errors.h"
#include "workbook/source/statement_lexer.h"

namespace velumin {
namespace {

// The only table user statements may read or update. Quote wraps it whenever the engine builds
// SQL, and the authorizer compares names against it case-insensitively.
constexpr char kTable[] = "sheet1$";
// The number of distinct statement texts kept prepared. On reaching it, Prepare finalizes the
// whole cache at once rather than evicting a single entry.
constexpr size_t kCacheLimit = 64;
// The guard of a user statement, checked every kProgressSteps VM steps: a step budget, and a deadline
// for statements whose few steps are each slow (a 16 MB randomblob takes about 9 ms).
constexpr int kProgressSteps = 100;
constexpr long kProgressLimit = 10'000'000;  // x 100 VM steps: far beyond any sane statement
// Measured from StartGuard against steady_clock, so a change of the wall clock neither ends nor
// extends a statement.
constexpr std::chrono::seconds kStatementDeadline{2};
constexpr size_t kRowLimit = 1'000'000;      // a sheet holds 65536 rows; more means a runaway join

// Makes an SQL identifier by doubling each embedded double quote: a"b becomes "a""b". Column names
// come from sheet headers, so no header text can end the identifier early.
std::string Quote(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Wraps SQLite's column bytes without copying. The view is valid only until the statement steps or
// resets, so callers convert it at once.
std::string_view View(const unsigned char* data, int size) {
  return {reinterpret_cast<const char*>(data), static_cast<size_t>(size)};
}

}  // namespace

// Our own statements pass the authorizer.
class SheetEngine::InternalScope {
 public:
  // Saving the previous flag lets scopes nest. In InsertRows, PrepareInternal opens a scope inside
  // InsertRows' own, and internal_ stays set when the inner one ends.
  explicit InternalScope(SheetEngine& e) : e_(e), saved_(e.internal_) { e_.internal_ = true; }
  ~InternalScope() { e_.internal_ = saved_; }

 private:
  SheetEngine& e_;
  bool saved_;
};

// A half-built object gets no destructor call, so if Load throws partway, Release finalizes
// statements and closes the database here before rethrowing.
SheetEngine::SheetEngine(const xls::Sheet& sheet) {
  try {
    Load(sheet);
  } catch (...) {
    Release();
    throw;
  }
}

SheetEngine::~SheetEngine() { Release(); }

// Every statement is finalized before sqlite3_close, which refuses a connection that still has
// unfinalized statements. The pointers are nulled so a second call only meets no-op finalizes.
void SheetEngine::Release() {
  for (auto& [text, p] : cache_) sqlite3_finalize(p.stmt);
  cache_.clear();
  sqlite3_finalize(row_by_rowid_);
  row_by_rowid_ = nullptr;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

// Runs engine-made SQL past the authorizer and the progress guard, turning any SQLite error into
// std::runtime_error. The message SQLite allocates must be released with sqlite3_free.
void SheetEngine::ExecInternal(const std::string& sql) {
  InternalScope scope(*this);
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string what = message != nullptr ? message : "sqlite error";
    sqlite3_free(message);
    throw std::runtime_error(what);
  }
}

// Only the first statement in sql is compiled; any tail is ignored. PERSISTENT marks it as kept
// for reuse.
sqlite3_stmt* SheetEngine::PrepareInternal(const std::string& sql) {
  InternalScope scope(*this);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db_));
  }
  return stmt;
}

void SheetEngine::Load(const xls::Sheet& sheet) {
  // The change capture installed below depends on the pre-update hook, so a library without it is
  // refused before anything is built.
  if (!sqlite3_compileoption_used("ENABLE_PREUPDATE_HOOK")) {
    throw std::runtime_error("SQLite is built without the pre-update hook");
  }
  // Memory statistics cost a lock per allocation and nothing here reads them. Only possible before
  // SQLite's first use in the process; later it is refused and harmless.
  static const int memstatus_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)memstatus_off;
  // The layout fixes column names, types and the data-row range; the table, the batched inserts
  // and key_index_ are all sized from it.
  layout_ = LayoutSheet(sheet);
  // NOMUTEX drops SQLite's per-connection locking, so an engine must be used from one thread at a
  // time.
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error("cannot open an in-memory database");
  }
  // Nothing outside the sheet: no extensions, no attached files, no schema tricks.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  // With ATTACH limited to zero, no statement can open another database. LENGTH caps any string or
  // blob at 16 MB, the size the deadline's randomblob example refers to.
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 16 * 1024 * 1024);
  // From here on every prepare passes through Authorize. Engine statements pass only because they
  // run inside an InternalScope.
  sqlite3_set_authorizer(db_, &SheetEngine::Authorize, this);

  // Our statements find a row by `rowid`, its sheet row. No column shadows that name: the layout
  // never gives a column any of the row id's names.
  // The load is one transaction of a fresh table: nothing to roll back, so no journal.
  ExecInternal("PRAGMA journal_mode=OFF");
  ExecInternal("BEGIN");
  // Three strings are built together: CREATE columns with types, the INSERT column list, and a
  // matching run of placeholders. For two columns, params ends as "?,?".
  std::string create = std::string("CREATE TABLE ") + Quote(kTable) + "(";
  std::string insert = std::string("INSERT INTO ") + Quote(kTable) + "(";
  std::string params;
  if (layout_.columns.empty()) {
    create += "\"F1\" TEXT";  // an empty sheet still answers count(*) with 0
  }
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about chained concatenation.
  for (size_t c = 0; c < layout_.columns.size(); ++c) {
    const SheetColumn& col = layout_.columns[c];
    if (c > 0) {
      create += ", ";
      insert += ", ";
      params += ",";
    }
    create += Quote(col.name);
    // The declared REAL is what DescribeColumns later reads to give a column 0.0 as its empty
    // value.
    create += col.numeric ? " REAL" : " TEXT";
    insert += Quote(col.name);
    params += "?";
  }
  ExecInternal(create + ")");
  // Skipped for a sheet without columns, whose placeholder F1 column has no cells, and for a sheet
  // holding only a header row.
  if (!layout_.columns.empty() && layout_.data_rows() > 0) InsertRows(sheet, insert, params);
  ExecInternal("COMMIT");
  ExecInternal("PRAGMA journal_mode=MEMORY");  // updates run in a savepoint from now on
  // Only user statements need these; the load goes faster without.
  capture_.Install(db_, kTable);
  // Progress fires every kProgressSteps VM steps of any statement; it returns early for internal
  // ones.
  sqlite3_progress_handler(db_, kProgressSteps, &SheetEngine::Progress, this);

  // Kept for the engine's lifetime. TryKeyLookup binds each matched rowid to it, and its column
  // description, the same as select *, shapes the lookup's result.
  row_by_rowid_ = PrepareInternal(std::string("SELECT * FROM ") + Quote(kTable) + " WHERE rowid = ?");
  all_columns_ = DescribeColumns(row_by_rowid_);
  // One empty slot per layout column; KeyIndex fills a slot on its first use.
  key_index_.resize(layout_.columns.size());
}

void SheetEngine::InsertRows(const xls::Sheet& sheet, const std::string& insert, const std::string& params) {
  InternalScope scope(*this);
  const int width = static_cast<int>(layout_.columns.size());
  const std::string row_values = "(" + params + ")";
  auto prepare = [&](int rows) {
    std::string sql = insert + ") VALUES";
    for (int r = 0; r < rows; ++r) {
      if (r > 0) sql += ",";
      sql += row_values;
    }
    return PrepareInternal(sql);
  };
  // The first row sets its rowid; every later row is the next sheet row, which is SQLite's next
  // rowid: the append path. Many rows per statement: the per-statement cost dominates otherwise.
  const int batch = std::max(1, std::min(50, 8000 / width));
  // rest counts the rows after the first, which runs alone; full rounds rest down to whole
  // batches. With 121 data rows and batch 50: rest 120, full 100, a tail of 20.
  const int rest = layout_.data_rows() - 1;
  const int full = rest / batch * batch;
  // Finalizes all three statements on every exit, including the throw after the walk; finalizing a
  // null pointer does nothing.
  struct Statements {
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* batch = nullptr;
    sqlite3_stmt* tail = nullptr;
    ~Statements() {
      sqlite3_finalize(first);
      sqlite3_finalize(batch);
      sqlite3_finalize(tail);
    }
  } s;
  // Only the first row binds its rowid, as parameter width + 1. Sheet rows are 0-based, so sheet
  // row r becomes rowid r + 1.
  s.first = PrepareInternal(insert + ", rowid) VALUES(" + params + ", ?)");
  if (full > 0) s.batch = prepare(batch);
  if (rest > full) s.tail = prepare(rest - full);

  std::string failure;
  int index = -1;  // among the rows after the first
  // A failure is stored rather than thrown from the callback; every later row is skipped, and the
  // error is thrown once the walk ends.
  ForEachDataRow(sheet, layout_, [&](int row, std::span<const TableValue> values) {
    if (!failure.empty()) return;
    sqlite3_stmt* stmt;
    int slot, slots;
    if (index < 0) {
      stmt = s.first;
      slot = 0;
      slots = 1;
      sqlite3_bind_int64(stmt, width + 1, row + 1);
    } else if (index < full) {
      stmt = s.batch;
      slot = index % batch;
      slots = batch;
    } else {
      stmt = s.tail;
      slot = index - full;
      slots = rest - full;
    }
    ++index;
    for (int c = 0; c < width; ++c) {
      // Parameters are 1-based and laid out row after row: with width 4, slot 2, column 1 is
      // parameter 2*4 + 1 + 1 = 10.
      const int p = slot * width + c + 1;
      const TableValue& v = values[static_cast<size_t>(c)];
      if (v.kind == TableValue::Kind::Number) {
        sqlite3_bind_double(stmt, p, v.number);
      } else if (v.kind == TableValue::Kind::Text) {
        // Cell texts live as long as the sheet; a number written as text lives only for this row.
        std::string_view t = v.text();
        sqlite3_bind_text(stmt, p, t.data(), static_cast<int>(t.size()), v.uses_owned ? SQLITE_TRANSIENT : SQLITE_STATIC);
      } else {
        sqlite3_bind_null(stmt, p);
      }
    }
    // Steps only once the statement's last slot is bound. Reset keeps the bindings, and the next
    // row group overwrites all of them.
    if (slot + 1 == slots) {
      if (sqlite3_step(stmt) != SQLITE_DONE) failure = sqlite3_errmsg(db_);
      sqlite3_reset(stmt);
    }
  });
  if (!failure.empty()) throw std::runtime_error(failure);
}

// Called while a statement is prepared; a denial fails that prepare, and denied_ lets Prepare tell
// a denial from a syntax error. For READ and UPDATE, a and b are table and column; for FUNCTION, b
// is the function name.
int SheetEngine::Authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
  auto* e = static_cast<SheetEngine*>(self);
  if (e->internal_) return SQLITE_OK;
  auto deny = [&] {
    e->denied_ = true;
    return SQLITE_DENY;
  };
  switch (action) {
    // These are allowed outright; what a select reads is checked column by column through
    // SQLITE_READ.
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    // A read of any other table, the schema table included, is denied.
    case SQLITE_READ: return a != nullptr && sqlite3_stricmp(a, kTable) == 0 ? SQLITE_OK : deny();
    case SQLITE_UPDATE: {
      // An update of another table, or one naming no column, is denied.
      if (a == nullptr || sqlite3_stricmp(a, kTable) != 0 || b == nullptr) return deny();
      // The rowid is the sheet row: never movable.
      const bool is_column = std::any_of(e->layout_.columns.begin(), e->layout_.columns.end(),
                                         [&](const SheetColumn& c) { return sqlite3_stricmp(c.name.c_str(), b) == 0; });
      // Only names found among the layout columns pass, and the layout never gives a column a row
      // id name.
      if (!is_column) return deny();
      // Lets Prepare classify the statement as an update even though it returns no columns.
      e->saw_update_ = true;
      return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
      // Functions that reach files, load code or hand out pointers.
      static const char* const kDenied[] = {"load_extension", "readfile",        "writefile",        "edit",
                                            "fts3_tokenizer", "zipfile",         "sqlar_compress", "sqlar_uncompress",
                                            "fts5",           "fts5_source_id", "sqlite_dbpage"};
      for (const char* f : kDenied) {
        if (b != nullptr && sqlite3_stricmp(b, f) == 0) return deny();
      }
      return SQLITE_OK;
    }
    default: return deny();
  }
}

// A nonzero return interrupts the running statement, which then fails; its error reaches the
// caller through TranslateSqliteError.
int SheetEngine::Progress(void* self) {
  auto* e = static_cast<SheetEngine*>(self);
  if (e->internal_) return 0;  // our own statements are bounded by the sheet
  // Both limits count from the last StartGuard: the 10,000,001st call, or any call after the
  // deadline, stops the statement.
  return ++e->progress_calls_ > kProgressLimit || std::chrono::steady_clock::now() > e->deadline_ ? 1 : 0;
}

// Called before each user prepare or run, so a statement never inherits an earlier one's counter
// or deadline.
void SheetEngine::StartGuard() {
  progress_calls_ = 0;
  deadline_ = std::chrono::steady_clock::now() + kStatementDeadline;
}

// Only a column whose declared type is exactly REAL gets 0.0 as its empty value; columns of
// expressions have no declared type and get empty text. ReadRows copies this value for a NULL.
std::shared_ptr<const ResultColumns> SheetEngine::DescribeColumns(sqlite3_stmt* stmt) const {
  auto columns = std::make_shared<ResultColumns>();
  const int n = sqlite3_column_count(stmt);
  for (int c = 0; c < n; ++c) {
    const char* name = sqlite3_column_name(stmt, c);
    columns->names.push_back(name ? Utf8ToText(name) : Text());
    const char* decl = sqlite3_column_decltype(stmt, c);
    if (decl != nullptr && sqlite3_stricmp(decl, "REAL") == 0) {
      columns->empty.emplace_back(0.0);
    } else {
      columns->empty.emplace_back(Text());
    }
  }
  return columns;
}

// Cached by exact text, so the same statement spelled with other spacing is prepared again. The
// returned pointer stays valid until the cache is cleared here or by Release.
SheetEngine::Prepared* SheetEngine::Prepare(std::string_view sql, Text& error) {
  std::string key(sql);
  if (auto it = cache_.find(key); it != cache_.end()) return &it->second;

  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  sqlite3_stmt* stmt = nullptr;
  // Loops because preparing only comments or whitespace succeeds with a null statement; the tail
  // then moves past it. Input with nothing but filler is refused.
  while (stmt == nullptr) {
    if (OnlyTrailingFiller(std::string_view(p, static_cast<size_t>(end - p)))) {
      error = "语句为空。";
      return nullptr;
    }
    // Reset before each attempt, since Authorize sets them during this prepare only.
    saw_update_ = false;
    denied_ = false;
    const char* tail = nullptr;
    StartGuard();  // SQLite may call the progress handler while it prepares, too
    const int rc = sqlite3_prepare_v3(db_, p, static_cast<int>(end - p), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
      error = denied_ ? Text("不允许的语句：只能查询和修改 [sheet1$] 中的数据。") : TranslateSqliteError(sqlite3_errmsg(db_));
      return nullptr;
    }
    p = tail;
  }
  // Text after the first statement is refused, and the compiled statement is finalized instead of
  // cached.
  if (!OnlyTrailingFiller(std::string_view(p, static_cast<size_t>(end - p)))) {
    sqlite3_finalize(stmt);
    error = "一次只能执行一条语句。";
    return nullptr;
  }
  Prepared prepared;
  prepared.stmt = stmt;
  // Kind stays Other for a statement that neither updates nor returns rows read-only; both Select
  // and CheckUpdate refuse it.
  if (saw_update_) {
    prepared.kind = Kind::Update;
  } else if (sqlite3_stmt_readonly(stmt) && sqlite3_column_count(stmt) > 0) {
    prepared.kind = Kind::Select;
  }
  prepared.columns = DescribeColumns(stmt);
  // Clearing invalidates every earlier Prepared pointer; only the entry added below is returned.
  if (cache_.size() >= kCacheLimit) {
    for (auto& [text, old] : cache_) sqlite3_finalize(old.stmt);
    cache_.clear();
  }
  return &cache_.emplace(std::move(key), std::move(prepared)).first->second;
}

// Appends every row of stmt to into, one value per column, then resets stmt so it can run again
// with its bindings kept.
bool SheetEngine::ReadRows(sqlite3_stmt* stmt, RecordSet& into, Text& error) {
  const int n = sqlite3_column_count(stmt);
  const ResultColumns& columns = into.column_info();
  StartGuard();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // Checked before the row is added, so a result of exactly kRowLimit rows succeeds and only a
    // further row stops it.
    if (into.rows() >= kRowLimit) {
      sqlite3_reset(stmt);
      error = "查询结果超过一百万行，已停止。";
      return false;
    }
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_FLOAT: into.Add<double>(sqlite3_column_double(stmt, c)); break;
        case SQLITE_INTEGER: {
          // count(*) and other whole-number results: a 32-bit integer where it fits.
          const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
          // count(*) of 3 becomes int32 3; 5,000,000,000 does not fit and becomes a double.
          if (v >= INT32_MIN && v <= INT32_MAX) {
            into.Add<std::int32_t>(static_cast<std::int32_t>(v));
          } else {
            into.Add<double>(static_cast<double>(v));
          }
          break;
        }
        case SQLITE_TEXT:
          into.Add<Text>(Utf8ToText(View(sqlite3_column_text(stmt, c), sqlite3_column_bytes(stmt, c))));
          break;
        case SQLITE_BLOB: {
          const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
          into.Add<Text>(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
          break;
        }
        // A NULL takes the column's empty value from DescribeColumns.
        default: into.AddCopy(columns.empty[static_cast<size_t>(c)]); break;
      }
    }
    into.EndRow();
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) error = TranslateSqliteError(sqlite3_errmsg(db_));
  sqlite3_reset(stmt);
  return ok;
}

// Built by one scan on first use and kept until Update resets it. NULL cells are left out; each
// value's rowids are appended in scan order.
const std::unordered_map<double, std::vector<std::int64_t>>& SheetEngine::KeyIndex(size_t column) {
  auto& slot = key_index_[column];
  if (!slot) {
    auto index = std::make_unique<std::unordered_map<double, std::vector<std::int64_t>>>();
    // A plain scan of a table without indexes walks rowids in order: sheet order.
    sqlite3_stmt* scan =
        PrepareInternal("SELECT rowid, " + Quote(layout_.columns[column].name) + " FROM " + Quote(kTable));
    {
      // The scan steps under the scope, so Progress neither counts nor times it out.
      InternalScope scope(*this);
      while (sqlite3_step(scan) == SQLITE_ROW) {
        if (sqlite3_column_type(scan, 1) == SQLITE_NULL) continue;
        (*index)[sqlite3_column_double(scan, 1)].push_back(sqlite3_column_int64(scan, 0));
      }
    }
    sqlite3_finalize(scan);
    slot = std::move(index);
  }
  return *slot;
}

// Answers a statement that MatchKeyLookup recognises from the hash index instead of SQLite;
// nullopt sends the statement down the normal path.
std::optional<RecordSet> SheetEngine::TryKeyLookup(std::string_view sql) {
  auto lookup = MatchKeyLookup(sql, kTable);
  if (!lookup) return std::nullopt;
  // columns.size() stands for "no such column" after the loop.
  size_t column = layout_.columns.size();
  for (size_t c = 0; c < layout_.columns.size(); ++c) {
    if (SameName(layout_.columns[c].name, lookup->column)) {
      column = c;
      break;
    }
  }
  // Only numeric columns: a text column compares as text, which SQLite itself answers.
  if (column == layout_.columns.size() || !layout_.columns[column].numeric) return std::nullopt;
  RecordSet result(all_columns_);
  const auto& index = KeyIndex(column);
  auto it = index.find(lookup->value);
  // A missing value gives an empty result with the full column set, not a fallback.
  if (it == index.end()) return result;
  InternalScope scope(*this);
  for (std::int64_t rowid : it->second) {
    sqlite3_bind_int64(row_by_rowid_, 1, rowid);
    Text error;
    // Any read failure drops the shortcut, and Select then prepares the statement normally.
    if (!ReadRows(row_by_rowid_, result, error)) return std::nullopt;
  }
  return result;
}

std::optional<RecordSet> SheetEngine::Select(std::string_view sql, Text& error) {
  // Tried before Prepare, so a matched statement is neither authorized nor cached.
  if (auto fast = TryKeyLookup(sql)) return fast;
  Prepared* p = Prepare(sql, error);
  if (p == nullptr) return std::nullopt;
  if (p->kind != Kind::Select) {
    error = "只能用 select 语句查询。";
    return std::nullopt;
  }
  RecordSet result(p->columns);
  if (!ReadRows(p->stmt, result, error)) return std::nullopt;
  return result;
}

// Prepares and caches the statement, which is what lets Update find it in the cache right after.
bool SheetEngine::CheckUpdate(std::string_view sql, Text& error) {
  Prepared* p = Prepare(sql, error);
  if (p == nullptr) return false;
  if (p->kind != Kind::Update) {
    error = "只能执行 update 语句。";
    return false;
  }
  return true;
}

bool SheetEngine::Update(std::string_view sql, const CellWriter& write, Text& error, int* rows_matched) {
  if (!CheckUpdate(sql, error)) return false;
  // CheckUpdate has just found or placed the entry under this exact text.
  sqlite3_stmt* stmt = cache_.at(std::string(sql)).stmt;

  // The user update and any rewrites below all happen in one savepoint, so a refusal at any later
  // step undoes them together.
  ExecInternal("SAVEPOINT velumin_update");
  bool keep = false;
  // Runs on every return and when write throws: stops capture, rolls back unless keep is set, then
  // releases. Rolling back first discards the changes; a release alone would keep them.
  struct Finish {
    SheetEngine& e;
    bool& keep;
    ~Finish() {
      e.capture_.Stop();
      InternalScope scope(e);
      if (!keep) sqlite3_exec(e.db_, "ROLLBACK TO velumin_update", nullptr, nullptr, nullptr);
      sqlite3_exec(e.db_, "RELEASE velumin_update", nullptr, nullptr, nullptr);
    }
  } finish{*this, keep};

  // Capture records each changed cell, with old and new values, through the pre-update hook while
  // the statement steps.
  capture_.Start();
  StartGuard();
  int rc;
  // Stepping to the end runs the update in full; any rows it returns are ignored.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  const std::vector<UpdateCapture::Change> changes = capture_.Stop();
  if (rc != SQLITE_DONE) {
    error = TranslateSqliteError(sqlite3_errmsg(db_));
    sqlite3_reset(stmt);
    return false;
  }
  sqlite3_reset(stmt);
  // Read before any rewrite runs, since sqlite3_changes reports only the most recent statement.
  if (rows_matched) *rows_matched = sqlite3_changes(db_);

  std::vector<xls::CellEdit> edits;
  std::vector<bool> changed_columns(layout_.columns.size(), false);
  sqlite3_stmt* rewrite = nullptr;
  int rewrite_column = -1;
  // Stores the normalised value back when its form differs from what the statement wrote. The
  // rewrite statement is prepared again only when the column changes, so consecutive changes in
  // one column share it.
  auto rewrite_value = [&](const UpdateCapture::Change& change, const Normal& n) {
    if (rewrite_column != change.column) {
      sqlite3_finalize(rewrite);
      rewrite = PrepareInternal("UPDATE " + Quote(kTable) + " SET " +
                                Quote(layout_.columns[static_cast<size_t>(change.column)].name) + " = ? WHERE rowid = ?");
      rewrite_column = change.column;
    }
    if (n.kind == Normal::Number) sqlite3_bind_double(rewrite, 1, n.number);
    else if (n.kind == Normal::Text) sqlite3_bind_text(rewrite, 1, n.text.data(), static_cast<int>(n.text.size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(rewrite, 1);
    sqlite3_bind_int64(rewrite, 2, change.rowid);
    InternalScope scope(*this);
    const int step = sqlite3_step(rewrite);
    sqlite3_reset(rewrite);
    return step == SQLITE_DONE;
  };
  // Finalizes whichever rewrite statement is current when Update returns by any path.
  struct FinalizeRewrite {
    sqlite3_stmt*& s;
    ~FinalizeRewrite() { sqlite3_finalize(s); }
  } finalize_rewrite{rewrite};

  for (const UpdateCapture::Change& change : changes) {
    const SheetColumn& column = layout_.columns[static_cast<size_t>(change.column)];
    const Normal before = Normalise(change.old_value.get(), column.numeric);
    const Normal after = Normalise(change.new_value.get(), column.numeric);
    auto name = [&] { return Utf8ToText(column.name); };
    // Bad means the value cannot go in this column; the whole update is refused and Finish rolls
    // it back.
    if (after.kind == Normal::Bad) {
      if (sqlite3_value_type(change.new_value.get()) == SQLITE_TEXT) {
        error = "“" + name() + "”是数字列，不能写入“" + Utf8ToText(after.text) + "”。";
      } else {
        error = "“" + name() + "”列不能写入这种值。";
      }
      return false;
    }
    // The empty text is stored as NULL, a number-like text in a numeric column as its number.
    if (NeedsRewrite(change.new_value.get(), after) && !rewrite_value(change, after)) {
      error = TranslateSqliteError(sqlite3_errmsg(db_));
      return false;
    }
    // An unchanged cell yields no edit and skips the formula check, so setting a formula cell to
    // its own value passes.
    if (after == before) continue;
    // Turns the rowid back into the 0-based sheet row: rowid 5 is sheet row 4.
    const auto row = static_cast<std::uint16_t>(change.rowid - 1);
    if (layout_.IsFormula(row, column.sheet_col)) {
      error = "第 " + NumberToText(static_cast<std::int64_t>(change.rowid)) + " 行“" + name() +
              "”列是公式单元格，不能修改。";
      return false;
    }
    xls::CellEdit edit;
    edit.row = row;
    edit.col = column.sheet_col;
    if (after.kind == Normal::Null) {
      edit.kind = xls::CellEdit::Kind::Clear;
    } else if (after.kind == Normal::Number) {
      edit.kind = xls::CellEdit::Kind::Number;
      edit.number = after.number;
    } else {
      edit.kind = xls::CellEdit::Kind::Text;
      edit.text = after.text;
    }
    edits.push_back(std::move(edit));
    changed_columns[static_cast<size_t>(change.column)] = true;
  }
  if (!edits.empty()) write(edits);  // throws to refuse: Finish rolls the table back
  // Set only after write returns, so Finish releases the savepoint without rolling back.
  keep = true;
  // Indexes of changed columns are dropped so the next lookup rescans; other columns keep theirs.
  for (size_t c = 0; c < changed_columns.size(); ++c) {
    if (changed_columns[c]) key_index_[c].reset();
  }
  return true;
}

}  // namespace velumin
