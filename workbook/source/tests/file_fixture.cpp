// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/tests/file_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "testing/run_program.h"
#include "workbook/file/whole_file.h"

namespace velumin::testing {

// Every source row appends a row, even an empty one, so row indices stay aligned. Empty cells stay
// as monostate placeholders, and texts and the name go through TextToUtf8.
xls::WriterSheet ToWriterSheet(const TestRows& rows, const std::string& name) {
  xls::WriterSheet sheet;
  sheet.name = TextToUtf8(name);
  for (const auto& row : rows) {
    sheet.rows.emplace_back();
    for (const TestCell& cell : row) {
      if (auto* d = std::get_if<double>(&cell)) {
        sheet.rows.back().emplace_back(*d);
      } else if (auto* t = std::get_if<Text>(&cell)) {
        sheet.rows.back().emplace_back(TextToUtf8(*t));
      } else if (std::holds_alternative<std::monostate>(cell)) {
        sheet.rows.back().emplace_back(std::monostate{});
      } else {
        // Booleans, dates, formulas and errors make the fixture throw instead of being written
        // silently as something else.
        throw std::invalid_argument("the writer makes numbers and texts only");
      }
    }
  }
  return sheet;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  xls::WriteWholeFile(path, bytes);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) { return xls::ReadWholeFile(path); }

// Going through u8string makes the bytes read as UTF-8 on every platform.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

Text ConnectionFor(const std::filesystem::path& path) {
  // The path is turned back into Text so non-ASCII folders survive between the prefix and suffix.
  return Text(语句::连接串前缀) + Utf8ToText(Utf8Of(path)) + 语句::连接串后缀;
}

#ifdef _WIN32
// Recording a failure and returning an empty set makes any comparison against xlrd fail visibly
// instead of passing vacuously.
std::set<std::string> XlrdCells(const std::filesystem::path&) {
  ADD_FAILURE() << "xlrd runs in the Linux build";
  return {};
}
#else
std::set<std::string> XlrdCells(const std::filesystem::path& path) {
  const ProgramResult run =
      RunPython(std::filesystem::path(VELUMIN_SOURCE_TEST_DIR) / "xlrd_cells.py", {path.string()});
  const std::string& output = run.output;
  // A failing exit is only recorded; the output is still parsed. The set sorts the lines and drops
  // duplicates, so comparisons ignore xlrd's print order.
  EXPECT_EQ(run.exit_code, 0) << output;
  std::set<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.insert(line);
  return lines;
}
#endif

}  // namespace velumin::testing
