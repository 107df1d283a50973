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
  std::string text;       // Kind::Text, UTF-8; written as a string cell even when it reads as a number
  double number = 0;      // Kind::Number
};

// sheet_index counts BOUNDSHEET records from 0. A cleared cell keeps its format (BLANK with the old
// XF) or disappears when it had none. Throws XlsError (BadRecord, Unsupported) and then changes nothing.
std::vector<std::uint8_t> PatchWorkbookStream(std::span<const std::uint8_t> stream, std::size_t sheet_index,
                                              std::span<const CellEdit> edits);

}  // namespace velumin::xls
