#pragma once
// BIFF8 reader for the Workbook stream. Every length and count is checked against what remains;
// nothing is allocated from an untrusted count.
#include <cstdint>
#include <span>

#include "workbook/biff/workbook_model.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

// Throws XlsError (OldFormat, Encrypted, BadRecord).
WorkbookModel ReadWorkbookStream(std::span<const std::uint8_t> stream);

}  // namespace velumin::xls
