// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The workbook file as read, and its sheet1 loaded into a table: the open and the re-read of a
// workbook changed elsewhere both start here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "workbook/cfb/compound_file.h"
#include "workbook/file/workbook_file.h"
#include "workbook/source/sheet_table.h"

namespace velumin {

// The workbook file as read: its container and its Workbook stream, a view into the file's bytes
// where its sectors follow one another, else a copy. Moving the image keeps the view valid.
struct WorkbookImage {
  xls::FileFingerprint fingerprint;
  xls::CompoundFile file;
  std::vector<std::uint8_t> copy;
  std::span<const std::uint8_t> stream;
};

// Throws xls::XlsError.
WorkbookImage ReadImage(xls::FileSnapshot&& snapshot);

// The sheet sheet1 of a Workbook stream, loaded.
struct LoadedSheet {
  std::size_t index = 0;
  std::unique_ptr<SheetTable> table;
};

// Throws xls::XlsError. The cells live only as long as the load: the table holds the values from then
// on. An image passed as `spent` is released once its cells are read, before the table takes memory
// of its own.
LoadedSheet LoadSheet1(std::span<const std::uint8_t> stream, std::optional<WorkbookImage>* spent = nullptr);

}  // namespace velumin
