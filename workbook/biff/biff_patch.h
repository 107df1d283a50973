// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Changes cells of one worksheet inside a BIFF8 Workbook stream and keeps every other record's bytes.
// Offsets that move are fixed: BOUNDSHEET positions, INDEX, DBCELL, ROW/DIMENSIONS when a cell is
// added, EXTSST when the SST changes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "workbook/xls_error.h"

namespace velumin::xls {

struct CellEdit {
  enum class Kind { Text, Number, Clear };
  std::uint16_t row = 0;  // 0-based
  std::uint16_t col = 0;  // 0-based
  Kind kind = Kind::Clear;
  std::string text;   // Kind::Text, UTF-8; written as a string cell even when it reads as a number
  double number = 0;  // Kind::Number
};

// `size` bytes that a patch took over unchanged from old offset `from` to new offset `to`.
struct CopiedRange {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t size = 0;
};

// sheet_index counts BOUNDSHEET records from 0. A changed cell keeps its format; text is written as
// an inline string, so the shared strings and the rest of the globals stay as they are. A cleared
// cell keeps its format (BLANK with the old XF) or disappears when it had none beyond the row's,
// column's or default format. The result is checked before it is returned (VerifyPatchedStream):
// the sheet must hold exactly the old cells with the edits applied, every other sheet exactly its
// old cells. Only the sheet's own substream is rebuilt, and of it only the row blocks that change;
// the check compares what was copied and reads what was rewritten. A stream that reads gives a
// result that reads; a damaged stream may give a result damaged in the same place.
// Throws XlsError and returns nothing: NoSheet; Unsupported (a formula cell, a chart or macro sheet,
// a text over 255 UTF-16 units or not valid UTF-8, a number that is not finite, a column past 255, a
// layout it cannot extend safely); Encrypted, OldFormat, Truncated, BadRecord as the reader.
std::vector<std::uint8_t> PatchWorkbookStream(std::span<const std::uint8_t> stream, std::size_t sheet_index,
                                              std::span<const CellEdit> edits);
// The same; `copied` receives the sheet's byte ranges that went over unchanged, in stream order.
std::vector<std::uint8_t> PatchWorkbookStream(std::span<const std::uint8_t> stream, std::size_t sheet_index,
                                              std::span<const CellEdit> edits,
                                              std::vector<CopiedRange>& copied);

}  // namespace velumin::xls
