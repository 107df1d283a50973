// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The six operations over a sheet loaded into a SheetEngine: record-set handles, the update path
// with its re-read of a workbook changed elsewhere, and the plain-Chinese error texts. Where the
// sheet comes from and where changed cells go is the WorkbookBacking's business.
#include <map>
#include <memory>
#include <span>

#include "core/data_source.h"
#include "workbook/biff/biff_patch.h"
#include "workbook/file/write_lock.h"
#include "workbook/source/record_set.h"
#include "workbook/source/sheet_engine.h"

namespace velumin {

class WorkbookBacking {
 public:
  virtual ~WorkbookBacking() = default;
  // This writer's turn on the workbook for one update, held until the returned lock is gone: no
  // other writer, in this process or another, checks or replaces the workbook between the update's
  // outside-edit check (Refresh) and the end of its save (Write). Null where nobody else can write.
  // Throws xls::XlsError (Busy when another writer keeps its turn too long, Io when the lock
  // cannot be made); nothing changes then.
  virtual std::unique_ptr<xls::WriteLock> TakeTurn() { return nullptr; }
  // Before an update: the sheet as it now is when the workbook changed since it was read, or null
  // when it did not. Throws xls::XlsError when the changed workbook cannot be read; nothing changes then.
  virtual std::unique_ptr<SheetEngine> Refresh() = 0;
  // Saves the changed cells. Throws xls::XlsError and leaves the workbook as it was when it cannot.
  virtual void Write(std::span<const xls::CellEdit> edits) = 0;
};

class SheetDataSource : public DataSource {
 public:
  RecordSetHandle Query(const Text& statement) override;
  FieldValue ReadField(RecordSetHandle handle, int field) override;
  FieldValue ReadField(RecordSetHandle handle, const Text& name) override;
  void MoveNext(RecordSetHandle handle) override;
  void CloseRecordSet(RecordSetHandle handle) override;
  bool Execute(const Text& statement) override;
  std::vector<Text> ColumnNames(RecordSetHandle handle) const override;
  std::optional<std::int64_t> RowsChanged() const override { return rows_changed_; }
  Text LastError() const override { return last_error_; }
  OpenFailure LastOpenFailure() const override { return open_failure_; }

  // The loaded sheet's columns and rows; null without a connection.
  const SheetLayout* Layout() const { return engine_ ? &engine_->layout() : nullptr; }

 protected:
  // Serves `engine`; updates go through `backing` unless `read_only`.
  void Attach(std::unique_ptr<SheetEngine> engine, std::unique_ptr<WorkbookBacking> backing, bool read_only);
  // Drops the connection and every record set.
  void Detach();
  void SetOpenResult(OpenFailure failure, Text error) {
    open_failure_ = failure;
    last_error_ = std::move(error);
  }

 private:
  bool Fail(Text error) {
    last_error_ = std::move(error);
    return false;
  }

  std::unique_ptr<SheetEngine> engine_;
  std::unique_ptr<WorkbookBacking> backing_;
  bool read_only_ = true;
  std::map<RecordSetHandle, RecordSet> record_sets_;
  RecordSetHandle next_handle_ = 1;
  Text last_error_;
  OpenFailure open_failure_ = OpenFailure::None;
  std::optional<std::int64_t> rows_changed_;
};

}  // namespace velumin
