// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sheet_data_source.h"

#include "core/encoding.h"
#include "workbook/engine_errors.h"

namespace velumin {
// Detaches first, so record sets from the previous table are closed before the new one takes over.
void SheetDataSource::Attach(std::unique_ptr<SheetTable> table, std::unique_ptr<WorkbookBacking> backing,
                             bool read_only) {
  Detach();
  table_ = std::move(table);
  backing_ = std::move(backing);
  read_only_ = read_only;
}

// Record sets are cleared before the table they came from; setting read_only_ back to true makes a
// detached source refuse updates.
void SheetDataSource::Detach() {
  record_sets_.clear();
  table_.reset();
  backing_.reset();
  read_only_ = true;
}

// An empty statement is reported before a source that is not open; on any failure the error is
// stored and 0 is returned.
RecordSetHandle SheetDataSource::Query(const Text& statement) {
  Text error;
  std::optional<RecordSet> rows;
  if (statement.empty()) {
    error = SourceErrorText(SourceError::EmptyStatement);
  } else if (!table_) {
    error = SourceErrorText(SourceError::NotOpen);
  } else {
    TableError refusal;
    // The table works in UTF-8, while statements arrive as Text.
    rows = table_->Select(TextToUtf8(statement), refusal);
    if (!rows) error = TableErrorText(refusal);
  }
  if (!rows) {
    last_error_ = std::move(error);
    return 0;
  }
  // The rows are stored under a fresh handle, and the previous error is cleared only on success.
  const RecordSetHandle handle = next_handle_++;
  record_sets_.emplace(handle, std::move(*rows));
  last_error_.clear();
  return handle;
}

// An unknown handle reads as the empty text, as an unknown field does.
FieldValue SheetDataSource::ReadField(RecordSetHandle handle, int field) {
  auto it = record_sets_.find(handle);
  return it == record_sets_.end() ? FieldValue(Text()) : it->second.Read(field);
}

FieldValue SheetDataSource::ReadField(RecordSetHandle handle, const Text& name) {
  auto it = record_sets_.find(handle);
  return it == record_sets_.end() ? FieldValue(Text()) : it->second.Read(name);
}

void SheetDataSource::MoveNext(RecordSetHandle handle) {
  auto it = record_sets_.find(handle);
  if (it != record_sets_.end()) it->second.MoveNext();
}

std::vector<Text> SheetDataSource::ColumnNames(RecordSetHandle handle) const {
  auto it = record_sets_.find(handle);
  return it == record_sets_.end() ? std::vector<Text>() : it->second.column_info().names;
}

void SheetDataSource::CloseRecordSet(RecordSetHandle handle) {
  // Handle 0 closes every open record set at once.
  if (handle == 0) {
    record_sets_.clear();
  } else {
    record_sets_.erase(handle);
  }
}

// The statement is checked before read-only mode and the backing file, so a malformed update
// reports its own error even on a read-only source.
bool SheetDataSource::Execute(const Text& statement) {
  if (statement.empty()) return Fail(SourceErrorText(SourceError::EmptyStatement));
  if (!table_) return Fail(SourceErrorText(SourceError::NotOpen));
  const std::string sql = TextToUtf8(statement);
  TableError error;
  if (!table_->CheckUpdate(sql, error)) return Fail(TableErrorText(error));
  if (read_only_ || !backing_) return Fail(SourceErrorText(SourceError::ReadOnly));
  int matched = 0;
  // `matched` counts the rows the condition matched; rows_changed_ is set only on success, so
  // after a failure it keeps the previous count.
  if (const auto failure = UpdateWorkbook(table_, *backing_, sql, matched))
    return Fail(UpdateFailureText(*failure));
  rows_changed_ = matched;
  last_error_.clear();
  return true;
}

}  // namespace velumin
