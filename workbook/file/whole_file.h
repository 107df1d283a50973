// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whole files read or written in one go, apart from the workbook's own checked read
// (ReadFileSnapshot) and durable save (SaveAtomically): a CSV word list, a workbook read to be
// listed, a fresh workbook made once, and the fixtures tests and tools write.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "workbook/xls_error.h"

namespace velumin::xls {

// The file's content. Throws XlsError(Io) when it cannot be read (missing, a folder, no permission,
// larger than kMaxWorkbookFileBytes ...).
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Creates `path` with `bytes` and flushes it to disk. Never replaces anything: an existing file (or
// link) at `path` is an error. On any failure nothing is left behind. Throws XlsError(Io).
void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Creates `path`, or empties the file there, and writes `bytes` into it: the same file, rewritten in
// place, with no flush, as another program might. For tools and test fixtures; the workbook itself
// is saved with SaveAtomically. Throws XlsError(Io).
void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace velumin::xls
