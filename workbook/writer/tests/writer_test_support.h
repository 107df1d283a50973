// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Runs check_xls.py (xlrd, olefile and a record-structure check) on what the writer makes.
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workbook/writer/xls_writer.h"

// check_xls.py needs Debian's Python: the Windows build's tests, which run under Wine, skip the cases
// that only it can judge, and the Linux build runs them.
#ifdef _WIN32
#define VELUMIN_NEEDS_CHECK_XLS() GTEST_SKIP() << "check_xls.py runs in the Linux build"
#else
#define VELUMIN_NEEDS_CHECK_XLS() (void)0
#endif

namespace velumin::xls::testing_support {

#ifdef _WIN32
inline constexpr bool kCheckXls = false;
#else
inline constexpr bool kCheckXls = true;
#endif

// A fresh empty folder for one test, removed with everything in it when the object goes.
using velumin::testing::TempDir;

// The expected-cells file check_xls.py reads.
std::string ExpectedJson(const std::vector<WriterSheet>& sheets, const WriterOptions& options,
                         bool expect_split);

struct CheckResult {
  int exit_code;
  std::string output;
};

// Writes the workbook with WriteXls and checks it.
CheckResult Check(const std::vector<WriterSheet>& sheets, const WriterOptions& options,
                  bool expect_split = false);

// Checks an existing .xls file against expected sheets.
CheckResult CheckFile(const std::filesystem::path& xls, const std::vector<WriterSheet>& sheets,
                      const WriterOptions& options);

}  // namespace velumin::xls::testing_support
