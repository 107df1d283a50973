// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/workbook_image.h"

#include "workbook/biff/biff_reader.h"
#include "workbook/source/word_sheet.h"

namespace velumin {

// The stream is set after construction because it may point into the image's own copy or file
// bytes.
WorkbookImage ReadImage(xls::FileSnapshot&& snapshot) {
  WorkbookImage image{snapshot.fingerprint, xls::CompoundFile::Parse(std::move(snapshot.bytes)), {}, {}};
  image.stream = WorkbookStream(image.file, image.copy);
  return image;
}

// The model is read before `spent` is released, so the image's bytes are freed only once the cells
// are held. NoSheet is thrown after that release.
LoadedSheet LoadSheet1(std::span<const std::uint8_t> stream, std::optional<WorkbookImage>* spent) {
  const xls::WorkbookModel model = xls::ReadWorkbookStream(stream);
  if (spent) spent->reset();
  const std::optional<std::size_t> sheet = FindWordSheet(model);
  if (!sheet) throw xls::XlsError(xls::XlsErrorCode::NoSheet, "no worksheet named sheet1");
  return {*sheet, std::make_unique<SheetTable>(model.sheets[*sheet])};
}

}  // namespace velumin
