// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The two data sources the statement table runs against: the sheet served from memory, and the sheet
// written to an .xls file by our writer and opened as start-up does.
#include <gtest/gtest.h>

#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "testing/temp_dir.h"
#include "workbook/file/whole_file.h"
#include "workbook/source/tests/file_fixture.h"
#include "workbook/source/tests/vocabulary.h"
#include "workbook/source/xls_data_source.h"

namespace velumin::testing {
namespace {

class FileSource : public XlsDataSource {
 public:
  TempDir dir;
};

}  // namespace

std::unique_ptr<DataSource> OpenInMemory(const TestRows& rows) { return OpenRows(rows); }

std::unique_ptr<DataSource> OpenFromFile(const TestRows& rows) {
  auto source = std::make_unique<FileSource>();
  const auto path = source->dir.path() / TextToUtf8(语句::工作簿文件名);  // UTF-8 on disk
  xls::WriteNewFile(path, xls::WriteXls({ToWriterSheet(rows)}));
  if (!source->OpenWorkbook(ConnectionFor(path))) {
    ADD_FAILURE() << "cannot open the generated workbook";
    return nullptr;
  }
  return source;
}

}  // namespace velumin::testing
