#pragma once
// The last check before a patched workbook is saved: read the patched Workbook stream back and hold
// it against the workbook before the patch. The edited cells must hold their new values (a cleared
// cell none) and every other cell of every sheet must be as it was; anything else means the patch
// went wrong, and the user's only copy of their data is not the place to find out.
#include <cstdint>
#include <span>

#include "workbook/biff/biff_patch.h"
#include "workbook/biff/workbook_model.h"

namespace velumin {

// Returns what the patched stream holds. Throws xls::XlsError (Unsupported when the check fails, or
// whatever the reader throws).
xls::WorkbookModel VerifyPatch(const xls::WorkbookModel& before, std::span<const std::uint8_t> new_stream,
                               std::size_t sheet_index, std::span<const xls::CellEdit> edits);

}  // namespace velumin
