// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/writer/tests/writer_test_support.h"

#include <bit>
#include <fstream>
#include <sstream>

#include "testing/run_program.h"
#include "workbook/file/whole_file.h"

namespace velumin::xls::testing_support {
namespace {

void JsonString(std::ostream& out, const std::string& s) {
  out << '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out << buf;
    } else {
      out << c;
    }
  }
  out << '"';
}

}  // namespace

// Builds the expected-cells JSON: the two writer options, expect_split, then every sheet's name
// and rows. Empty cells become null.
std::string ExpectedJson(const std::vector<WriterSheet>& sheets, const WriterOptions& options,
                         bool expect_split) {
  std::ostringstream out;
  out << "{\"sst\": " << (options.shared_strings ? "true" : "false")
      << ", \"index\": " << (options.index_records ? "true" : "false")
      << ", \"expect_split\": " << (expect_split ? "true" : "false") << ", \"sheets\": [";
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    out << (s ? "," : "") << "{\"name\": ";
    JsonString(out, sheets[s].name);
    out << ", \"rows\": [";
    for (std::size_t r = 0; r < sheets[s].rows.size(); ++r) {
      out << (r ? "," : "") << "[";
      const auto& row = sheets[s].rows[r];
      for (std::size_t c = 0; c < row.size(); ++c) {
        out << (c ? "," : "");
        if (const double* n = std::get_if<double>(&row[c])) {
          // A number is written as the hex of its bit pattern, without leading zeros: 1.0 gives
          // "3ff0000000000000", 0.0 gives "0" and -0.0 gives "8000000000000000". The checker can
          // then tell the exact double. std::dec puts the stream back to decimal.
          out << "{\"n\": \"" << std::hex << std::bit_cast<std::uint64_t>(*n) << std::dec << "\"}";
        } else if (const std::string* t = std::get_if<std::string>(&row[c])) {
          JsonString(out, *t);
        } else {
          out << "null";
        }
      }
      out << "]";
    }
    out << "]}";
  }
  out << "]}";
  return out.str();
}

namespace {

// Runs check_xls.py from VELUMIN_WRITER_TEST_DIR with the workbook path and the JSON path, and
// returns its exit code and output.
CheckResult RunChecker(const std::filesystem::path& xls, const std::filesystem::path& json) {
  const velumin::testing::ProgramResult result = velumin::testing::RunPython(
      std::filesystem::path(VELUMIN_WRITER_TEST_DIR) / "check_xls.py", {xls.string(), json.string()});
  return {result.exit_code, result.output};
}

}  // namespace

CheckResult CheckFile(const std::filesystem::path& xls, const std::vector<WriterSheet>& sheets,
                      const WriterOptions& options) {
  const auto json = xls.parent_path() / (xls.filename().string() + ".expected.json");
  std::ofstream(json, std::ios::binary) << ExpectedJson(sheets, options, false);
  return RunChecker(xls, json);
}

// Writes the workbook and its JSON into a TempDir that is removed when this returns, after the
// checker has finished.
CheckResult Check(const std::vector<WriterSheet>& sheets, const WriterOptions& options, bool expect_split) {
  const TempDir dir("check");
  const auto xls = dir / "book.xls";
  const auto json = dir / "expected.json";
  const auto bytes = WriteXls(sheets, options);
  WriteWholeFile(xls, bytes);
  std::ofstream(json, std::ios::binary) << ExpectedJson(sheets, options, expect_split);
  return RunChecker(xls, json);
}

}  // namespace velumin::xls::testing_support
