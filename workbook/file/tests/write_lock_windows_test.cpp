// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The write lock under Windows: where its file lies, one holder at a time with a bounded wait, and
// a holder in another process that is killed.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "workbook/file/write_lock.h"

namespace velumin::xls {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

fs::path Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

class WriteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do dir_ = fs::temp_directory_path() / ("lock-test-" + std::to_string(random()));
    while (!fs::create_directory(dir_));
    file_ = dir_ / u8"词汇表.xls";
    path_ = Utf8(file_);
    std::ofstream(file_) << "workbook";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Whether a lock on `path` comes within `wait`.
  static bool Gets(const std::string& path, milliseconds wait) {
    try {
      WriteLock lock(path, wait);
      return true;
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), XlsErrorCode::Busy) << e.what();
      return false;
    }
  }

  fs::path dir_;
  fs::path file_;
  std::string path_;  // UTF-8, backslash-separated, as the data source passes it
};

TEST_F(WriteLockTest, TheLockFileLiesBesideTheWorkbook) {
  EXPECT_TRUE(fs::equivalent(Path(WriteLockPath(path_)).parent_path(), dir_));
  EXPECT_EQ(Path(WriteLockPath(path_)).filename(), fs::path(u8".词汇表.xls.lock"));
  // Forward slashes reach the same lock file.
  std::string forward = path_;
  for (char& c : forward)
    if (c == '\\') c = '/';
  { WriteLock lock(forward); }
  // Taking it creates the file, releasing it keeps it: removing it could break a waiter's lock.
  EXPECT_TRUE(fs::exists(dir_ / u8".词汇表.xls.lock"));
  EXPECT_EQ(Path(WriteLockPath(forward)).filename(), Path(WriteLockPath(path_)).filename());
}

TEST_F(WriteLockTest, OneHolderAtATimeAndTheWaitIsBounded) {
  std::optional<WriteLock> held(std::in_place, path_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Gets(path_, milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
  // Another workbook in the same folder has a lock of its own.
  EXPECT_TRUE(Gets(Utf8(dir_ / "other.xls"), milliseconds(0)));
  held.reset();
  EXPECT_TRUE(Gets(path_, milliseconds(0)));
}

TEST_F(WriteLockTest, AnotherProcessHoldsItUntilItIsKilled) {
  const fs::path marker = dir_ / "held";
  std::wstring command = L"\"" + (fs::current_path() / VELUMIN_HOLD_WRITE_LOCK).wstring() + L"\" \"" +
                         file_.wstring() + L"\" \"" + marker.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      << GetLastError();
  for (int i = 0; i < 3000 && !fs::exists(marker); ++i) Sleep(10);
  ASSERT_TRUE(fs::exists(marker)) << "the holder did not start";
  EXPECT_FALSE(Gets(path_, milliseconds(100)));
  // The waiter gets its turn as soon as the holder is gone, within its wait.
  ASSERT_TRUE(TerminateProcess(process.hProcess, 9));
  EXPECT_TRUE(Gets(path_, milliseconds(3000)));
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

}  // namespace
}  // namespace velumin::xls
