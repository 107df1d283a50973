// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A data source that answers from a script: each known statement yields a fixed table, every other
// statement is rejected. It logs every call, so tests can check what a handler sent and in which order.
#include <map>
#include <vector>

#include "core/data_source.h"

namespace velumin::testing {

struct ScriptedTable {
  std::vector<Text> columns;
  std::vector<std::vector<FieldValue>> rows;
};

class ScriptedDataSource : public DataSource {
 public:
  // Script.
  void answer(const Text& statement, ScriptedTable table);
  // An update that runs and changes `rows` rows (the source's RowsChanged), or is refused with
  // `error` as the source's LastError.
  void answerExecute(const Text& statement, bool ok, std::int64_t rows = 1);
  void refuseExecute(const Text& statement, const Text& error);
  void refuseOpen(OpenFailure why, const Text& error);

  bool OpenWorkbook(const Text& connection) override;
  RecordSetHandle Query(const Text& statement) override;
  FieldValue ReadField(RecordSetHandle handle, int field) override;
  FieldValue ReadField(RecordSetHandle handle, const Text& name) override;
  void MoveNext(RecordSetHandle handle) override;
  void CloseRecordSet(RecordSetHandle handle) override;
  bool Execute(const Text& statement) override;
  std::optional<std::int64_t> RowsChanged() const override { return rows_changed_; }
  Text LastError() const override { return last_error_; }
  OpenFailure LastOpenFailure() const override { return open_failure_; }

  // Record sets not yet closed.
  size_t openRecordSets() const { return open_.size(); }

  // Every call: "OpenWorkbook <s>", "Query <s>", "ReadField <h> <n|name>", "MoveNext <h>",
  // "CloseRecordSet <h>", "Execute <s>".
  std::vector<Text> log;

 private:
  struct Cursor {
    const ScriptedTable* table;
    size_t row = 0;
  };
  FieldValue read(RecordSetHandle handle, long column);

  std::map<Text, ScriptedTable> answers_;
  struct ExecuteAnswer {
    bool ok;
    std::int64_t rows;
    Text error;
  };
  std::map<Text, ExecuteAnswer> executes_;
  std::optional<std::int64_t> rows_changed_;
  std::map<RecordSetHandle, Cursor> open_;
  RecordSetHandle next_handle_ = 1;
  bool open_ok_ = true;
  bool connected_ = false;
  OpenFailure refuse_kind_ = OpenFailure::None;
  Text refuse_error_;
  OpenFailure open_failure_ = OpenFailure::None;
  Text last_error_;
};

}  // namespace velumin::testing
