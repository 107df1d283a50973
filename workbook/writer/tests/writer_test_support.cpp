// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/writer/tests/writer_test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <atomic>
#include <bit>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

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

TempDir::TempDir(const std::string& name) {
  static std::atomic<int> counter{0};
  static const unsigned process = std::random_device()();  // apart from other runs
  path_ = std::filesystem::temp_directory_path() /
          ("velumin-writer-" + std::to_string(process) + "-" + std::to_string(counter++) + "-" + name);
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ExpectedJson(const std::vector<WriterSheet>& sheets, const WriterOptions& options, bool expect_split) {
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

#ifdef _WIN32
CheckResult RunChecker(const std::filesystem::path&, const std::filesystem::path&) {
  return {-1, "check_xls.py runs in the Linux build"};
}
#else
std::string Quote(const std::string& s) { return "'" + s + "'"; }

CheckResult RunChecker(const std::filesystem::path& xls, const std::filesystem::path& json) {
  const std::string command = std::string(VELUMIN_PYTHON) + " " +
                              Quote(std::string(VELUMIN_WRITER_TEST_DIR) + "/check_xls.py") + " " +
                              Quote(xls.string()) + " " + Quote(json.string()) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot run " + command};
  std::string output;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
#endif

}  // namespace

CheckResult CheckFile(const std::filesystem::path& xls, const std::vector<WriterSheet>& sheets,
                      const WriterOptions& options) {
  const auto json = xls.parent_path() / (xls.filename().string() + ".expected.json");
  std::ofstream(json, std::ios::binary) << ExpectedJson(sheets, options, false);
  return RunChecker(xls, json);
}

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
