// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A select's rows, read out in full when the statement runs, so they stay as they were while the
// record set is open whatever updates follow.
#include <memory>
#include <vector>

#include "core/field_value.h"
#include "core/text.h"

namespace velumin {

struct ResultColumns {
  std::vector<Text> names;        // as the statement names them, GB18030
  std::vector<FieldValue> empty;  // each column's empty value: 0.0 for a numeric column, "" otherwise
};

class RecordSet {
 public:
  RecordSet(std::shared_ptr<const ResultColumns> columns) : columns_(std::move(columns)) {}

  // Built in place: GCC 12 warns falsely about moved-from variants at -O3.
  template <typename T, typename... Args>
  void Add(Args&&... args) {
    values_.emplace_back(std::in_place_type<T>, std::forward<Args>(args)...);
  }
  void AddCopy(const FieldValue& value) { values_.push_back(value); }
  void EndRow() { ++rows_; }
  size_t rows() const { return rows_; }
  size_t columns() const { return columns_->names.size(); }
  const ResultColumns& column_info() const { return *columns_; }

  // 1-based field of the current row; no such column: the empty text; past the last row: the
  // column's empty value.
  FieldValue Read(int field) const;
  // The first column whose name matches byte for byte.
  FieldValue Read(const Text& name) const;
  // Past the last row: stays there.
  void MoveNext() {
    if (current_ < rows_) ++current_;
  }
  bool AtEnd() const { return current_ >= rows_; }

 private:
  std::shared_ptr<const ResultColumns> columns_;
  std::vector<FieldValue> values_;  // row after row
  size_t rows_ = 0;
  size_t current_ = 0;
};

}  // namespace velumin
