// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/record_set.h"

namespace velumin {

// Values are stored row after row, so field f of row r sits at r × columns + f − 1: with 3
// columns, field 1 of row 2 is at index 6.
FieldValue RecordSet::Read(int field) const {
  if (field < 1 || static_cast<size_t>(field) > columns()) return Text();
  const size_t c = static_cast<size_t>(field - 1);
  if (AtEnd()) return columns_->empty[c];
  return values_[current_ * columns() + c];
}

// When names repeat, the first column wins, and later ones cannot be read by name.
FieldValue RecordSet::Read(const Text& name) const {
  for (size_t c = 0; c < columns(); ++c) {
    if (columns_->names[c] == name) return Read(static_cast<int>(c + 1));
  }
  return Text();
}

}  // namespace velumin
