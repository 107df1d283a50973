#pragma once
// Workbook files for the data source's tests: a private folder, fixtures written by our own writer,
// the connection string start-up builds, and xlrd's view of a file as an independent reader.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "workbook/source/tests/sheet_fixture.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Numbers and texts only; texts and the sheet name given in GB18030.
xls::WriterSheet ToWriterSheet(const TestRows& rows, const std::string& name = "sheet1");

// Replaces whatever is at `path`.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

// "DBQ=<path>;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False", as start-up builds it.
Text ConnectionFor(const std::filesystem::path& path);

// xlrd's cells, one line each: "sheet row col type value".
std::set<std::string> XlrdCells(const std::filesystem::path& path);

}  // namespace velumin::testing
