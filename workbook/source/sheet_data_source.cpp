// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sheet_data_source.h"

#include "core/encoding.h"
#include "workbook/source/sqlite_errors.h"
#include "workbook/source/word_sheet.h"

namespace velumin {
namespace {

Text UpdateFailureText(const UpdateFailure& failure) {
  using Step = UpdateFailure::Step;
  switch (failure.step) {
    case Step::Turn:
      if (failure.file == xls::XlsErrorCode::Busy) return XlsErrorText(*failure.file) + "工作簿未改动。";
      return "无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。";
    case Step::Read:
      if (failure.file) return "工作簿已被其他程序改动，重新读取时失败：" + XlsErrorText(*failure.file);
      return "工作簿已被其他程序改动，重新读取时失败。";
    case Step::Apply: return TableErrorText(failure.statement);
    case Step::Save:
      if (failure.file == xls::XlsErrorCode::Io) {
        return "无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。";
      }
      if (failure.file) return "无法保存修改：" + XlsErrorText(*failure.file) + "工作簿未改动。";
      if (failure.out_of_memory) return "内存不足，无法保存修改，工作簿未改动。";
      return "无法保存修改，工作簿未改动。";
  }
  return "无法保存修改，工作簿未改动。";
}

}  // namespace

void SheetDataSource::Attach(std::unique_ptr<SheetTable> table, std::unique_ptr<WorkbookBacking> backing,
                             bool read_only) {
  Detach();
  table_ = std::move(table);
  backing_ = std::move(backing);
  read_only_ = read_only;
}

void SheetDataSource::Detach() {
  record_sets_.clear();
  table_.reset();
  backing_.reset();
  read_only_ = true;
}

RecordSetHandle SheetDataSource::Query(const Text& statement) {
  Text error;
  std::optional<RecordSet> rows;
  if (statement.empty()) {
    error = "语句为空。";
  } else if (!table_) {
    error = "没有打开工作簿。";
  } else {
    TableError refusal;
    rows = table_->Select(TextToUtf8(statement), refusal);
    if (!rows) error = TableErrorText(refusal);
  }
  if (!rows) {
    last_error_ = std::move(error);
    return 0;
  }
  const RecordSetHandle handle = next_handle_++;
  record_sets_.emplace(handle, std::move(*rows));
  last_error_.clear();
  return handle;
}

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
  if (handle == 0) {
    record_sets_.clear();
  } else {
    record_sets_.erase(handle);
  }
}

bool SheetDataSource::Execute(const Text& statement) {
  if (statement.empty()) return Fail("语句为空。");
  if (!table_) return Fail("没有打开工作簿。");
  const std::string sql = TextToUtf8(statement);
  TableError error;
  if (!table_->CheckUpdate(sql, error)) return Fail(TableErrorText(error));
  if (read_only_ || !backing_) return Fail("工作簿以只读方式打开，不能修改。");
  int matched = 0;
  if (const auto failure = UpdateWorkbook(table_, *backing_, sql, matched)) return Fail(UpdateFailureText(*failure));
  rows_changed_ = matched;
  last_error_.clear();
  return true;
}

}  // namespace velumin
