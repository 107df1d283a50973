// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/xls_data_source.h"

#include <new>
#include <optional>

#include "core/encoding.h"
#include "workbook/engine_errors.h"
#include "workbook/file/workbook_file.h"
#include "workbook/source/connection_string.h"
#include "workbook/source/update_transaction.h"
#include "workbook/source/workbook_image.h"

namespace velumin {

bool XlsDataSource::OpenWorkbook(const Text& connection) {
  Detach();
  const ConnectionString cs = ConnectionString::Parse(connection);
  const std::string path = TextToUtf8(cs.Path());
  if (path.empty()) {
    SetOpenResult(OpenFailure::Workbook, SourceErrorText(SourceError::NoPath));
    return false;
  }
  try {
    // The link, if the path is one, is followed here once: every later read and save meets this file.
    xls::WorkbookFile file(path);
    xls::FileSnapshot snapshot;
    file.Read(snapshot);
    std::optional<WorkbookImage> image = ReadImage(std::move(snapshot));
    const xls::FileFingerprint fingerprint = image->fingerprint;
    if (!image->copy.empty()) image->file = xls::CompoundFile();  // a copied stream needs the file no more
    LoadedSheet sheet = LoadSheet1(image->stream, &image);
    Attach(std::move(sheet.table), std::make_unique<FileBacking>(std::move(file), fingerprint, sheet.index),
           cs.ReadOnly());
  } catch (const xls::XlsError& e) {
    SetOpenResult(OpenFailure::Workbook, XlsErrorText(e.code()));
    return false;
  } catch (const std::bad_alloc&) {
    SetOpenResult(OpenFailure::Workbook, SourceErrorText(SourceError::OutOfMemory));
    return false;
  } catch (const std::exception&) {
    SetOpenResult(OpenFailure::Workbook, SourceErrorText(SourceError::Unreadable));
    return false;
  }
  SetOpenResult(OpenFailure::None, Text());
  return true;
}

}  // namespace velumin
