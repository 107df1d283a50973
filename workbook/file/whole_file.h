#pragma once
// Whole files other than the workbook's own save (which is SaveAtomically): a fresh file made once.
#include <cstdint>
#include <filesystem>
#include <span>

#include "workbook/xls_error.h"

namespace velumin::xls {

// Creates `path` with `bytes` and flushes it to disk. Never replaces anything: an existing file (or
// link) at `path` is an error. On any failure nothing is left behind. Throws XlsError(Io).
void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace velumin::xls
