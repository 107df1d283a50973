// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// BIFF8 reader for the Workbook stream. Every length and count is checked against what remains;
// nothing is allocated from an untrusted count.
#include <cstdint>
#include <span>

#include "workbook/biff/workbook_model.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

// Throws XlsError: OldFormat (a BOF of BIFF5 or older), Encrypted (FILEPASS), Truncated (the stream
// ends inside the globals or a sheet, or a sheet lies past its end), BadRecord (anything malformed:
// a record longer than the stream, a string longer than its records, a cell referring past the
// shared strings, overlapping sheets ...).
WorkbookModel ReadWorkbookStream(std::span<const std::uint8_t> stream);

}  // namespace velumin::xls
