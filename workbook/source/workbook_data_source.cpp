// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/workbook_data_source.h"

#include "core/encoding.h"
#include "workbook/engine_errors.h"
#include "workbook/odbc/odbc_data_source.h"
#include "workbook/source/connection_string.h"
#include "workbook/source/xls_data_source.h"

namespace velumin {
namespace {

// Serves through the ODBC driver manager when the named driver is registered there, so a real Excel
// driver keeps working where one is installed; otherwise through the embedded engine.
class WorkbookDataSource : public DataSource {
 public:
  // The previous source is dropped first, so a failed open leaves no workbook open. When the
  // driver is registered, an ODBC failure is final: there is no fallback to the embedded engine.
  // An empty driver name goes straight to the engine.
  bool OpenWorkbook(const Text& connection) override {
    inner_.reset();
    const Text driver = ConnectionString::Parse(connection).Driver();
    if (!driver.empty() && OdbcDriverRegistered(TextToUtf8(driver))) {
      std::unique_ptr<DataSource> odbc = MakeOdbcDataSource();
      if (odbc->OpenWorkbook(connection)) return Opened(std::move(odbc));
      error_ = odbc->LastError();
      // A driver that reports nothing still gets a message that names it.
      if (error_.empty()) error_ = OdbcDriverFailedText(driver);
      failure_ = OpenFailure::Driver;
      return false;
    }
    // On failure the engine's own message and failure kind are copied before the source is
    // discarded.
    auto xls = std::make_unique<XlsDataSource>();
    if (xls->OpenWorkbook(connection)) return Opened(std::move(xls));
    error_ = xls->LastError();
    failure_ = xls->LastOpenFailure();
    return false;
  }

  // With no workbook open, an empty statement is reported as EmptyStatement rather than NotOpen,
  // and the handle returned is 0.
  RecordSetHandle Query(const Text& statement) override {
    if (inner_) return inner_->Query(statement);
    error_ = SourceErrorText(statement.empty() ? SourceError::EmptyStatement : SourceError::NotOpen);
    return 0;
  }
  // With no workbook open, every field reads as empty text.
  FieldValue ReadField(RecordSetHandle handle, int field) override {
    return inner_ ? inner_->ReadField(handle, field) : FieldValue(Text());
  }
  FieldValue ReadField(RecordSetHandle handle, const Text& name) override {
    return inner_ ? inner_->ReadField(handle, name) : FieldValue(Text());
  }
  void MoveNext(RecordSetHandle handle) override {
    if (inner_) inner_->MoveNext(handle);
  }
  void CloseRecordSet(RecordSetHandle handle) override {
    if (inner_) inner_->CloseRecordSet(handle);
  }
  bool Execute(const Text& statement) override {
    if (inner_) return inner_->Execute(statement);
    error_ = SourceErrorText(statement.empty() ? SourceError::EmptyStatement : SourceError::NotOpen);
    return false;
  }
  std::vector<Text> ColumnNames(RecordSetHandle handle) const override {
    return inner_ ? inner_->ColumnNames(handle) : std::vector<Text>();
  }
  std::optional<std::int64_t> RowsChanged() const override {
    return inner_ ? inner_->RowsChanged() : std::nullopt;
  }
  // Once a source is open, its own error is reported; otherwise this reports the error kept from
  // the last failed open or call.
  Text LastError() const override { return inner_ ? inner_->LastError() : error_; }
  OpenFailure LastOpenFailure() const override { return failure_; }

 private:
  // A successful open clears the error and failure left by an earlier attempt.
  bool Opened(std::unique_ptr<DataSource> inner) {
    inner_ = std::move(inner);
    failure_ = OpenFailure::None;
    error_.clear();
    return true;
  }

  std::unique_ptr<DataSource> inner_;
  OpenFailure failure_ = OpenFailure::None;
  Text error_;
};

}  // namespace

std::unique_ptr<DataSource> MakeWorkbookDataSource() { return std::make_unique<WorkbookDataSource>(); }

}  // namespace velumin
