// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The workbook seam: the operations the handlers use (open, query, read a field by number or by name,
// move on, close, execute, and the last error and open failure), and two that only velumin-query
// uses (ColumnNames, RowsChanged), with defaults; nothing else.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/field_value.h"
#include "core/text.h"

namespace velumin {

// 0 means "no record set".
using RecordSetHandle = std::int64_t;

// Why OpenWorkbook failed: the ODBC driver path could not connect, or the workbook itself is
// unusable (not a .xls, encrypted, damaged, no sheet1 ...).
enum class OpenFailure { None, Driver, Workbook };

class DataSource {
 public:
  virtual ~DataSource() = default;

  // Connection string "DBQ=path;DRIVER={...};ReadOnly=False". True when connected.
  virtual bool OpenWorkbook(const Text& connection) = 0;
  // A record set positioned on its first row, or 0 when the statement is empty, there is no
  // connection, or the statement is rejected.
  virtual RecordSetHandle Query(const Text& statement) = 0;
  // Field by 1-based column number, or by column name matched byte for byte. No record set or no
  // such column: the empty text. Past the last row: the column's empty value.
  virtual FieldValue ReadField(RecordSetHandle handle, int field) = 0;
  virtual FieldValue ReadField(RecordSetHandle handle, const Text& name) = 0;
  // One row on; past the last row nothing happens.
  virtual void MoveNext(RecordSetHandle handle) = 0;
  // Releases the record set; unknown handles are ignored; 0 releases whatever is still open.
  virtual void CloseRecordSet(RecordSetHandle handle) = 0;
  // An update statement. True when it ran, also when it matched no row.
  virtual bool Execute(const Text& statement) = 0;

  // The column names of an open record set, in field order; empty for an unknown handle. The
  // program never needs them (it reads by number or by known name); velumin-query prints them.
  virtual std::vector<Text> ColumnNames(RecordSetHandle handle) const {
    (void)handle;
    return {};
  }

  // How many rows the latest successful Execute changed (every row its condition matched), or
  // nullopt where the source cannot tell. The program never needs it; velumin-query prints it.
  virtual std::optional<std::int64_t> RowsChanged() const { return std::nullopt; }

  // Why the latest failing operation failed, in plain Chinese (GB18030); empty after a success.
  virtual Text LastError() const = 0;
  // Which side refused the latest OpenWorkbook.
  virtual OpenFailure LastOpenFailure() const = 0;
};

}  // namespace velumin
