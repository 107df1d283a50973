// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The data-source operations over a sheet loaded into a SheetTable: record-set handles, updates
// handed to the update transaction, and every refusal told in plain Chinese. Where the sheet comes
// from and where changed cells go is the WorkbookBacking's business.
#include <map>
#include <memory>

#include "core/data_source.h"
#include "workbook/source/record_set.h"
#include "workbook/source/sheet_table.h"
#include "workbook/source/update_transaction.h"

namespace velumin {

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
  const SheetLayout* Layout() const { return table_ ? &table_->layout() : nullptr; }

 protected:
  // Serves `table`; updates go through `backing` unless `read_only`.
  void Attach(std::unique_ptr<SheetTable> table, std::unique_ptr<WorkbookBacking> backing, bool read_only);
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

  std::unique_ptr<SheetTable> table_;
  std::unique_ptr<WorkbookBacking> backing_;
  bool read_only_ = true;
  std::map<RecordSetHandle, RecordSet> record_sets_;
  RecordSetHandle next_handle_ = 1;
  Text last_error_;
  OpenFailure open_failure_ = OpenFailure::None;
  std::optional<std::int64_t> rows_changed_;
};

}  // namespace velumin
