// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Workbook files for the data source's tests: fixtures written by our own writer,
// the connection string start-up builds, and xlrd's view of a file as an independent reader.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "testing/temp_dir.h"
#include "workbook/source/tests/sheet_fixture.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::testing {

// Numbers and texts only; texts and the sheet name given in GB18030.
xls::WriterSheet ToWriterSheet(const TestRows& rows, const std::string& name = "sheet1");

// Replaces whatever is at `path`.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

// "DBQ=<path>;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False", as start-up builds it.
Text ConnectionFor(const std::filesystem::path& path);

// Paths to and from UTF-8: built from a narrow string, a path on Windows would go through the ANSI
// code page.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// xlrd's cells, one line each: "sheet row col type value". Debian's Python is not there for the
// Windows build's tests, which run under Wine: they leave xlrd to the Linux build.
#ifdef _WIN32
inline constexpr bool kXlrd = false;
#else
inline constexpr bool kXlrd = true;
#endif
std::set<std::string> XlrdCells(const std::filesystem::path& path);

}  // namespace velumin::testing
