// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testing/scripted_data_source.h"

#include <string>

namespace velumin::testing {

// Statements match by exact text, so a difference in spacing leaves a query unscripted; answering
// the same statement again replaces its table.
void ScriptedDataSource::answer(const Text& statement, ScriptedTable table) {
  answers_[statement] = std::move(table);
}

void ScriptedDataSource::answerExecute(const Text& statement, bool ok, std::int64_t rows) {
  executes_[statement] = {ok, rows, Text("rejected: ") + statement};
}

void ScriptedDataSource::refuseExecute(const Text& statement, const Text& error) {
  executes_[statement] = {false, 0, error};
}

// Only later OpenWorkbook calls are affected, and nothing here sets open_ok_ back to true.
void ScriptedDataSource::refuseOpen(OpenFailure why, const Text& error) {
  open_ok_ = false;
  refuse_kind_ = why;
  refuse_error_ = error;
}

// The connection text is only logged; success, failure kind and error all come from the script.
bool ScriptedDataSource::OpenWorkbook(const Text& connection) {
  log.push_back("OpenWorkbook " + connection);
  connected_ = open_ok_;
  open_failure_ = open_ok_ ? OpenFailure::None : refuse_kind_;
  last_error_ = open_ok_ ? Text() : refuse_error_;
  return open_ok_;
}

RecordSetHandle ScriptedDataSource::Query(const Text& statement) {
  // Logged before any check, so rejected statements appear in the log too.
  log.push_back("Query " + statement);
  auto it = answers_.find(statement);
  // Fails with handle 0 when not connected, for an empty statement or for an unscripted one; the
  // error text tells the first case from the others.
  if (!connected_ || statement.empty() || it == answers_.end()) {
    last_error_ = connected_ ? "not in the script: " + statement : "not connected";
    return 0;
  }
  last_error_.clear();
  // Handles start at 1 and only grow, so a closed handle is never handed out again.
  RecordSetHandle h = next_handle_++;
  open_[h] = Cursor{&it->second, 0};
  return h;
}

// Columns here are zero-based; an unknown handle, a negative column or one past the column names
// all give empty Text.
FieldValue ScriptedDataSource::read(RecordSetHandle handle, long column) {
  auto it = open_.find(handle);
  if (it == open_.end() || column < 0) return Text();
  const ScriptedTable& t = *it->second.table;
  if (static_cast<size_t>(column) >= t.columns.size()) return Text();
  // e.g. a 序号 column whose first row holds 5.0 reads 0.0 once MoveNext has passed the last row,
  // while a text column reads "".
  if (it->second.row >= t.rows.size()) {
    // past the last row: the column's empty value, judged by its first row
    if (!t.rows.empty() && column < static_cast<long>(t.rows[0].size()) &&
        !std::holds_alternative<Text>(t.rows[0][column]))
      return 0.0;
    return Text();
  }
  const auto& row = t.rows[it->second.row];
  if (static_cast<size_t>(column) >= row.size()) return Text();
  return row[column];
}

FieldValue ScriptedDataSource::ReadField(RecordSetHandle handle, int field) {
  log.push_back("ReadField " + std::to_string(handle) + " " + std::to_string(field));
  // Field numbers are one-based: field 1 reads column 0.
  return read(handle, static_cast<long>(field) - 1);
}

FieldValue ScriptedDataSource::ReadField(RecordSetHandle handle, const Text& name) {
  log.push_back("ReadField " + std::to_string(handle) + " " + name);
  auto it = open_.find(handle);
  if (it == open_.end()) return Text();
  const auto& cols = it->second.table->columns;
  // The first column with exactly this name is read; a missing name gives empty Text without
  // setting LastError.
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == name) return read(handle, static_cast<long>(i));
  return Text();
}

void ScriptedDataSource::MoveNext(RecordSetHandle handle) {
  log.push_back("MoveNext " + std::to_string(handle));
  auto it = open_.find(handle);
  // The cursor stops one past the last row, so extra MoveNext calls change nothing.
  if (it != open_.end() && it->second.row < it->second.table->rows.size()) ++it->second.row;
}

void ScriptedDataSource::CloseRecordSet(RecordSetHandle handle) {
  log.push_back("CloseRecordSet " + std::to_string(handle));
  // Handle 0 closes every open record set at once.
  if (handle == 0)
    open_.clear();
  else
    open_.erase(handle);
}

bool ScriptedDataSource::Execute(const Text& statement) {
  log.push_back("Execute " + statement);
  auto it = executes_.find(statement);
  // Success needs a connection, a non-empty statement and a scripted answer marked ok; on failure
  // rows_changed_ keeps its earlier value.
  const bool ok = connected_ && !statement.empty() && it != executes_.end() && it->second.ok;
  if (ok) {
    rows_changed_ = it->second.rows;
    last_error_.clear();
  } else {
    // The scripted error is used only when connected and scripted; otherwise, even when not
    // connected, the error is "rejected: " followed by the statement.
    last_error_ = connected_ && it != executes_.end() ? it->second.error : Text("rejected: ") + statement;
  }
  return ok;
}

}  // namespace velumin::testing
