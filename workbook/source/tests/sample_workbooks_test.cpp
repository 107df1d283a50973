// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Workbooks saved by Excel, Calc and WPS, driven through the data source: each one opens (after its
// first worksheet is named sheet1 where it has no such sheet), takes one update through Execute, and
// afterwards xlrd finds exactly that cell changed and olefile finds every other stream's bytes kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/conversions.h"
#include "core/encoding.h"
#include "testing/run_program.h"
#include "workbook/source/tests/file_fixture.h"
#include "workbook/source/tests/rename_sheet.h"
#include "workbook/source/xls_data_source.h"

namespace velumin::testing {
namespace {

namespace fs = std::filesystem;

// The first line of xlrd's listing that names a sheet sheet1, as "index".
std::string Sheet1Index(const std::set<std::string>& cells) {
  for (const std::string& line : cells) {
    const auto tab = line.find('\t');
    if (line.compare(tab, std::string::npos, "\tsheet\t'sheet1'") == 0 ||
        line.compare(tab, std::string::npos, "\tsheet\t'Sheet1'") == 0)
      return line.substr(0, tab);
  }
  return {};
}

// How many rows of that sheet hold a value in xlrd's view.
std::size_t RowsWithValues(const std::set<std::string>& cells, const std::string& sheet) {
  std::set<std::string> rows;
  const std::string prefix = sheet + "\t";
  for (const std::string& line : cells) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = line.substr(prefix.size());
    if (rest.rfind("sheet\t", 0) == 0) continue;
    rows.insert(rest.substr(0, rest.find('\t')));
  }
  return rows.size();
}

int OtherStreamsKept(const fs::path& original, const fs::path& saved) {
  const ProgramResult run =
      RunPython(VELUMIN_OLE_CHECK, {"preserved", original.string(), saved.string(), "Workbook"});
  if (run.exit_code != 0) ADD_FAILURE() << run.output;
  return run.exit_code;
}

TEST(SampleWorkbooks, EachTakesAnUpdateThatChangesOnlyItsCell) {
  const fs::path samples = VELUMIN_XLS_SAMPLES;
  ASSERT_TRUE(fs::is_directory(samples)) << samples << " is missing";
  TempDir dir;
  const fs::path original = dir.path() / "original.xls";
  const fs::path path = dir.path() / "workbook.xls";
  int files = 0, updated = 0;
  for (const auto& entry : fs::directory_iterator(samples)) {
    if (entry.path().extension() != ".xls") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    WriteFile(original, WithFirstWorksheetNamedSheet1(ReadFile(entry.path())));
    fs::copy_file(original, path, fs::copy_options::overwrite_existing);
    const std::set<std::string> before = XlrdCells(path);
    const std::string sheet = Sheet1Index(before);
    ASSERT_FALSE(sheet.empty());

    XlsDataSource ds;
    ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path))) << TextToUtf8(ds.LastError());
    const SheetLayout& layout = *ds.Layout();
    if (layout.data_rows() == 0) {  // a header row at most (or only a picture): nothing to update
      EXPECT_LE(RowsWithValues(before, sheet), 1u);
      const RecordSetHandle h = ds.Query("select count(*) from [sheet1$]");
      EXPECT_EQ(ValueToInteger(ds.ReadField(h, 1)), 0);
      ds.CloseRecordSet(h);
      continue;
    }
    // The first data row's first cell that is not a formula.
    const int row = layout.first_data_row;
    auto column = std::find_if(layout.columns.begin(), layout.columns.end(), [&](const SheetColumn& c) {
      return !layout.IsFormula(static_cast<std::uint16_t>(row), c.sheet_col);
    });
    ASSERT_NE(column, layout.columns.end());
    const std::string value = column->numeric ? "4242" : "'velumin'";
    const Text update = Utf8ToText("update [sheet1$] set \"" + column->name + "\" = " + value +
                                   " where rowid = " + std::to_string(row + 1));
    ASSERT_TRUE(ds.Execute(update)) << TextToUtf8(ds.LastError());

    std::set<std::string> expected;
    const std::string at =
        sheet + "\t" + std::to_string(row) + "\t" + std::to_string(column->sheet_col) + "\t";
    for (const std::string& line : before)
      if (line.compare(0, at.size(), at) != 0) expected.insert(line);
    expected.insert(at + (column->numeric ? "2\t4242.0" : "1\t'velumin'"));
    EXPECT_EQ(XlrdCells(path), expected);
    EXPECT_EQ(OtherStreamsKept(original, path), 0);
    ++updated;
  }
  EXPECT_GT(files, 0);
  EXPECT_GT(updated, 0);
}

}  // namespace
}  // namespace velumin::testing
