// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "testing/temp_dir.h"

namespace velumin::xls {
namespace {

using velumin::testing::TempDir;

// WriteNewFile must only create: a second write to the same path, a dangling link or a missing
// folder each has to throw, and none of them may change what is already on disk.
TEST(WriteNewFile, CreatesAndNeverOverwrites) {
  const TempDir temp;
  const auto& dir = temp.path();
  const auto path = dir / "book.xls";
  const std::vector<std::uint8_t> first{1, 2, 3}, second{9};
  WriteNewFile(path, first);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), first);

  // The second write must throw Io rather than replace the file. The size check after the catch
  // tells the cases apart: three bytes means the first write survived, one byte means it was
  // overwritten.
  try {
    WriteNewFile(path, second);
    FAIL() << "overwrote an existing file";
  } catch (const XlsError& e) {
    EXPECT_EQ(e.code(), XlsErrorCode::Io);
  }
  EXPECT_EQ(std::filesystem::file_size(path), first.size());

#ifndef _WIN32  // Wine makes no symbolic links, and Windows only with a privilege
  // The link points at a name that does not exist, so following it would create a file. The exists
  // check after the throw shows no file was created there.
  std::filesystem::create_symlink(dir / "missing-target", dir / "link.xls");
  EXPECT_THROW(WriteNewFile(dir / "link.xls", second), XlsError);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-target"));
#endif
  EXPECT_THROW(WriteNewFile(dir / "no-such-folder" / "x.xls", second), XlsError);
}

}  // namespace
}  // namespace velumin::xls
