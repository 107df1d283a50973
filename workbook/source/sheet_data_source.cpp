// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sheet_data_source.h"

#include <new>

#include "core/encoding.h"
#include "workbook/source/word_sheet.h"

namespace velumin {
namespace {

// Another program has the workbook (its lock, or the file itself): the reason is theirs, and the user
// can end it.
bool HeldElsewhere(xls::XlsErrorCode code) {
  return code == xls::XlsErrorCode::Busy || code == xls::XlsErrorCode::InUse;
}

}  // namespace

void SheetDataSource::Attach(std::unique_ptr<SheetEngine> engine, std::unique_ptr<WorkbookBacking> backing,
                             bool read_only) {
  Detach();
  engine_ = std::move(engine);
  backing_ = std::move(backing);
  read_only_ = read_only;
}

void SheetDataSource::Detach() {
  record_sets_.clear();
  engine_.reset();
  backing_.reset();
  read_only_ = true;
}

RecordSetHandle SheetDataSource::Query(const Text& statement) {
  Text error;
  std::optional<RecordSet> rows;
  if (statement.empty()) {
    error = "语句为空。";
  } else if (!engine_) {
    error = "没有打开工作簿。";
  } else {
    rows = engine_->Select(TextToUtf8(statement), error);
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
  if (!engine_) return Fail("没有打开工作簿。");
  const std::string sql = TextToUtf8(statement);
  Text error;
  if (!engine_->CheckUpdate(sql, error)) return Fail(std::move(error));
  if (read_only_ || !backing_) return Fail("工作簿以只读方式打开，不能修改。");

  // Our turn first, then the check: another writer's save can no longer slip in between.
  std::unique_ptr<xls::WriteLock> turn;
  try {
    turn = backing_->TakeTurn();
  } catch (const xls::XlsError& e) {
    if (HeldElsewhere(e.code())) return Fail(XlsErrorText(e.code()) + "工作簿未改动。");
    return Fail("无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。");
  }
  // An edit made elsewhere since we read the workbook is never overwritten: take the fresh content.
  try {
    if (auto fresh = backing_->Refresh()) engine_ = std::move(fresh);
  } catch (const xls::XlsError& e) {
    if (HeldElsewhere(e.code())) return Fail(XlsErrorText(e.code()) + "工作簿未改动。");
    return Fail("工作簿已被其他程序改动，重新读取时失败：" + XlsErrorText(e.code()));
  } catch (const std::exception&) {
    return Fail("工作簿已被其他程序改动，重新读取时失败。");
  }

  int matched = 0;
  try {
    if (!engine_->Update(sql, [&](std::span<const xls::CellEdit> edits) { backing_->Write(edits); }, error, &matched)) {
      return Fail(std::move(error));
    }
  } catch (const xls::XlsError& e) {
    if (HeldElsewhere(e.code())) return Fail(XlsErrorText(e.code()) + "工作簿未改动。");
    if (e.code() == xls::XlsErrorCode::Io) {
      return Fail("无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。");
    }
    return Fail("无法保存修改：" + XlsErrorText(e.code()) + "工作簿未改动。");
  } catch (const std::bad_alloc&) {
    return Fail("内存不足，无法保存修改，工作簿未改动。");
  } catch (const std::exception&) {
    return Fail("无法保存修改，工作簿未改动。");
  }
  rows_changed_ = matched;
  last_error_.clear();
  return true;
}

}  // namespace velumin
