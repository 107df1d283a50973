// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/odbc/odbc_data_source.h"

#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "core/encoding.h"
#include "workbook/engine_errors.h"
#include "workbook/odbc/odbc_text.h"

// Text crosses the ODBC boundary only in odbc_text, which knows each system's driver manager.

namespace velumin {
namespace {

// SQL_SUCCESS_WITH_INFO counts as success: the call did its work and only left diagnostics behind;
// SQL_NO_DATA and errors do not count.
bool Succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Sizes are compared first, then each byte after std::tolower, so "microsoft excel driver (*.XLS)"
// equals "Microsoft Excel Driver (*.xls)".
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

Text Diagnostics(SQLSMALLINT type, SQLHANDLE handle) { return odbc_text::Diagnostics(type, handle); }

// Decides how a column's values are fetched and what its NULL reads as; it is chosen once per
// column, from the driver's SQL type, when a query opens.
enum class ColumnKind { Text, Real, Int32, Int64, Boolean, Date };

// SQL_NUMERIC and SQL_DECIMAL are read through double, so a decimal column comes back as a double
// rather than as exact digits; SQL_TINYINT and SQL_SMALLINT widen to 32 bits.
ColumnKind KindOf(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return ColumnKind::Real;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
      return ColumnKind::Int32;
    case SQL_BIGINT:
      return ColumnKind::Int64;
    case SQL_BIT:
      return ColumnKind::Boolean;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
      return ColumnKind::Date;
    default:
      return ColumnKind::Text;  // character, time, binary and anything unknown read as text
  }
}

// What a NULL (an empty cell) reads as: 0 in a numeric column, the empty text elsewhere.
FieldValue EmptyValueOf(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Real:
      return 0.0;
    case ColumnKind::Int32:
      return std::int32_t{0};
    case ColumnKind::Int64:
      return std::int64_t{0};
    // Boolean and Date columns also land here, so an empty cell in either reads as the empty text,
    // not as false or as a date.
    default:
      return Text();
  }
}

struct Column {
  Text name;  // GB18030, as ReadField by name compares it
  ColumnKind kind = ColumnKind::Text;
};

// Reads one column of the fetched row with SQLGetData, into the C type its kind asks for. A failed
// read and a NULL both return the column's empty value, so the caller cannot tell them apart.
// Fetch calls it once per column, in column order.
FieldValue ReadValue(SQLHSTMT stmt, SQLUSMALLINT number, ColumnKind kind) {
  SQLLEN indicator = 0;
  SQLRETURN r = SQL_ERROR;
  switch (kind) {
    case ColumnKind::Real: {
      double v = 0;
      r = SQLGetData(stmt, number, SQL_C_DOUBLE, &v, 0, &indicator);
      if (Succeeded(r) && indicator != SQL_NULL_DATA) return v;
      break;
    }
    case ColumnKind::Int32: {
      SQLINTEGER v = 0;
      r = SQLGetData(stmt, number, SQL_C_SLONG, &v, 0, &indicator);
      if (Succeeded(r) && indicator != SQL_NULL_DATA) return static_cast<std::int32_t>(v);
      break;
    }
    case ColumnKind::Int64: {
      SQLBIGINT v = 0;
      r = SQLGetData(stmt, number, SQL_C_SBIGINT, &v, 0, &indicator);
      if (Succeeded(r) && indicator != SQL_NULL_DATA) return static_cast<std::int64_t>(v);
      break;
    }
    case ColumnKind::Boolean: {
      SQLCHAR v = 0;
      r = SQLGetData(stmt, number, SQL_C_BIT, &v, 0, &indicator);
      if (Succeeded(r) && indicator != SQL_NULL_DATA) return v != 0;
      break;
    }
    case ColumnKind::Date: {
      SQL_TIMESTAMP_STRUCT v = {};
      r = SQLGetData(stmt, number, SQL_C_TYPE_TIMESTAMP, &v, 0, &indicator);
      // Date and timestamp columns both go through the timestamp struct; fractional seconds are
      // not carried into Date.
      if (Succeeded(r) && indicator != SQL_NULL_DATA)
        return Date{v.year, v.month, v.day, v.hour, v.minute, v.second};
      break;
    }
    case ColumnKind::Text: {
      Text text;
      bool is_null = false;
      // ReadText gathers a long value piece by piece; if the read fails, the value falls through
      // to the empty text.
      if (odbc_text::ReadText(stmt, number, text, is_null) && !is_null) return text;
      break;
    }
  }
  return EmptyValueOf(kind);
}

// Holds one environment and one connection while a workbook is open, and one ODBC statement handle
// for each open record set. Copying is deleted because Disconnect frees these handles, and a copy
// would free them twice.
class OdbcDataSource final : public DataSource {
 public:
  OdbcDataSource() = default;
  OdbcDataSource(const OdbcDataSource&) = delete;
  OdbcDataSource& operator=(const OdbcDataSource&) = delete;
  ~OdbcDataSource() override { Disconnect(); }

  // Any earlier connection is dropped first, so a second call reconnects instead of leaking
  // handles. On any failure, the message is taken from the handle that failed before Disconnect
  // frees it, and LastOpenFailure reports Driver.
  bool OpenWorkbook(const Text& connection) override {
    Disconnect();
    Text failure;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
      // Reset so that Disconnect does not try to free a handle that was never allocated.
      env_ = SQL_NULL_HANDLE;
      failure = "no ODBC environment";
    } else if (!Succeeded(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                                        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
               !Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
      // The environment exists at this point, so its diagnostics explain why the version setting
      // or the connection allocation failed.
      dbc_ = SQL_NULL_HANDLE;
      failure = Diagnostics(SQL_HANDLE_ENV, env_);
    } else {
      if (Succeeded(odbc_text::DriverConnect(dbc_, connection))) {
        connected_ = true;
        open_failure_ = OpenFailure::None;
        last_error_.clear();
        return true;
      }
      failure = Diagnostics(SQL_HANDLE_DBC, dbc_);
    }
    Disconnect();
    open_failure_ = OpenFailure::Driver;
    last_error_ = OdbcOpenFailedText(failure);
    return false;
  }

  // A record set is made only for a statement that yields result columns. One with no columns,
  // such as an update, is freed and answers 0 with the OdbcNoRecordSet error.
  RecordSetHandle Query(const Text& statement) override {
    SQLHSTMT stmt = Run(statement);
    if (stmt == SQL_NULL_HANDLE) return 0;
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(stmt, &count)) || count <= 0) {
      last_error_ = SourceErrorText(SourceError::OdbcNoRecordSet);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return 0;
    }
    RecordSet set;
    set.stmt = stmt;
    for (SQLSMALLINT i = 1; i <= count; ++i) {
      SQLSMALLINT type = 0;
      Column column;
      // A column the driver cannot describe keeps an empty name and is read as text.
      if (odbc_text::DescribeColumn(stmt, static_cast<SQLUSMALLINT>(i), column.name, type))
        column.kind = KindOf(type);
      set.columns.push_back(std::move(column));
    }
    Fetch(set);  // positioned on the first row at once, as callers expect
    RecordSetHandle handle = next_handle_++;
    open_.emplace(handle, std::move(set));
    last_error_.clear();
    return handle;
  }

  // Fields are numbered from 1. An unknown handle, or a number outside 1..column count, reads as
  // the empty text whatever the column's kind. Past the last row, a valid field reads as its
  // column's empty value.
  FieldValue ReadField(RecordSetHandle handle, int field) override {
    auto it = open_.find(handle);
    if (it == open_.end() || field < 1 || static_cast<size_t>(field) > it->second.columns.size())
      return Text();
    return Value(it->second, static_cast<size_t>(field) - 1);
  }

  // Names are compared exactly, as GB18030 text with no case folding. The first column with the
  // name wins, and an unknown name reads as the empty text.
  FieldValue ReadField(RecordSetHandle handle, const Text& name) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return Text();
    const auto& columns = it->second.columns;
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].name == name) return Value(it->second, i);
    return Text();
  }

  // Once a fetch fails the set stays off-row: further calls do nothing, and every field reads as
  // its empty value.
  void MoveNext(RecordSetHandle handle) override {
    auto it = open_.find(handle);
    if (it != open_.end() && it->second.on_row) Fetch(it->second);
  }

  // Handle 0 closes every open set; Disconnect relies on this before it frees the connection.
  // Closing an unknown handle does nothing.
  void CloseRecordSet(RecordSetHandle handle) override {
    if (handle == 0) {
      for (auto& [h, set] : open_) SQLFreeHandle(SQL_HANDLE_STMT, set.stmt);
      open_.clear();
      return;
    }
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    SQLFreeHandle(SQL_HANDLE_STMT, it->second.stmt);
    open_.erase(it);
  }

  // Returns false only when the statement is refused; it returns true even when no row matched.
  // RowsChanged then gives 0 for SQL_NO_DATA, the driver's count when it gives one, or nothing
  // when the count is unknown.
  bool Execute(const Text& statement) override {
    bool no_data = false;
    SQLHSTMT stmt = Run(statement, &no_data);
    if (stmt == SQL_NULL_HANDLE) return false;
    SQLLEN rows = -1;
    // Cleared first so that a count the driver cannot give (SQLRowCount failing, or answering -1)
    // reads as unknown, not as the previous statement's count.
    rows_changed_.reset();
    // SQL_NO_DATA is the driver's word for "no row matched", whatever SQLRowCount answers after it.
    if (no_data)
      rows_changed_ = 0;
    else if (Succeeded(SQLRowCount(stmt, &rows)) && rows >= 0)
      rows_changed_ = rows;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    last_error_.clear();
    return true;
  }

  std::optional<std::int64_t> RowsChanged() const override { return rows_changed_; }

  // Gives the names in column order, or none for an unknown handle; they stay available after the
  // set has run past its last row.
  std::vector<Text> ColumnNames(RecordSetHandle handle) const override {
    std::vector<Text> names;
    auto it = open_.find(handle);
    if (it != open_.end())
      for (const Column& column : it->second.columns) names.push_back(column.name);
    return names;
  }

  Text LastError() const override { return last_error_; }
  OpenFailure LastOpenFailure() const override { return open_failure_; }

 private:
  // While on_row is true, row holds exactly one value per column; otherwise it is empty. stmt is
  // freed only through CloseRecordSet.
  struct RecordSet {
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    std::vector<Column> columns;
    std::vector<FieldValue> row;  // the current row, read whole: SQLGetData reads each column once
    bool on_row = false;
  };

  // Runs a statement on a fresh statement handle; the handle, or null with last_error_ set. An update
  // that matches no row answers SQL_NO_DATA, which is a success; `no_data` tells it.
  SQLHSTMT Run(const Text& statement, bool* no_data = nullptr) {
    // Both checks come before any handle is allocated, so a refused call leaves nothing to free.
    if (statement.empty()) {
      last_error_ = SourceErrorText(SourceError::EmptyStatement);
      return SQL_NULL_HANDLE;
    }
    if (!connected_) {
      last_error_ = SourceErrorText(SourceError::OdbcNotConnected);
      return SQL_NULL_HANDLE;
    }
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
      last_error_ = OdbcCannotRunText(Diagnostics(SQL_HANDLE_DBC, dbc_));
      return SQL_NULL_HANDLE;
    }
    const SQLRETURN r = odbc_text::ExecDirect(stmt, statement);
    if (no_data) *no_data = r == SQL_NO_DATA;
    if (Succeeded(r) || r == SQL_NO_DATA) return stmt;
    last_error_ = OdbcRejectedText(Diagnostics(SQL_HANDLE_STMT, stmt));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return SQL_NULL_HANDLE;
  }

  // Every column is read right after the fetch, so ReadField may ask for columns in any order and
  // more than once. A failed or exhausted fetch leaves row empty and on_row false.
  static void Fetch(RecordSet& set) {
    set.row.clear();
    set.on_row = Succeeded(SQLFetch(set.stmt));
    if (!set.on_row) return;
    for (size_t i = 0; i < set.columns.size(); ++i)
      set.row.push_back(ReadValue(set.stmt, static_cast<SQLUSMALLINT>(i + 1), set.columns[i].kind));
  }

  // index must lie within columns; both ReadField overloads check this before calling.
  static FieldValue Value(const RecordSet& set, size_t index) {
    if (!set.on_row) return EmptyValueOf(set.columns[index].kind);
    return set.row[index];
  }

  // Frees in dependency order: statements, then the connection (disconnected only if the connect
  // succeeded), then the environment. Each handle is set to null, so a later call, such as the
  // destructor's after a failed open, frees nothing twice.
  void Disconnect() {
    CloseRecordSet(0);
    if (dbc_ != SQL_NULL_HANDLE) {
      if (connected_) SQLDisconnect(dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
      dbc_ = SQL_NULL_HANDLE;
    }
    if (env_ != SQL_NULL_HANDLE) {
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
      env_ = SQL_NULL_HANDLE;
    }
    connected_ = false;
  }

  SQLHENV env_ = SQL_NULL_HANDLE;
  SQLHDBC dbc_ = SQL_NULL_HANDLE;
  bool connected_ = false;
  // Each open record set, keyed by its handle number; the statement handles inside are freed
  // through CloseRecordSet.
  std::map<RecordSetHandle, RecordSet> open_;
  // Starts at 1 and only grows, because 0 means failure from Query and "close all" to
  // CloseRecordSet.
  RecordSetHandle next_handle_ = 1;
  Text last_error_;
  OpenFailure open_failure_ = OpenFailure::None;
  std::optional<std::int64_t> rows_changed_;
};

}  // namespace

// Uses an environment of its own, separate from any open data source. It walks the driver list
// from SQL_FETCH_FIRST, then with SQL_FETCH_NEXT, until a match is found or the manager stops
// answering success. Any failure in setting up reads as not registered.
bool OdbcDriverRegistered(const std::string& driver_name_utf8) {
  SQLHENV env = SQL_NULL_HANDLE;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
  bool found = false;
  if (Succeeded(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
    const Text wanted = Utf8ToText(driver_name_utf8);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
      Text description;
      if (!Succeeded(odbc_text::NextDriver(env, direction, description))) break;
      direction = SQL_FETCH_NEXT;
      if (EqualsIgnoringAsciiCase(description, wanted)) {
        found = true;
        break;
      }
    }
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return found;
}

std::unique_ptr<DataSource> MakeOdbcDataSource() { return std::make_unique<OdbcDataSource>(); }

}  // namespace velumin
