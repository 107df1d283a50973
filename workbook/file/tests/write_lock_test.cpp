// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/write_lock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace velumin::xls {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class WriteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lock-test-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    path_ = (dir_ / "词汇表.xls").string();
    std::ofstream(path_) << "workbook";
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
  std::string path_;
};

TEST_F(WriteLockTest, TheLockFileLiesBesideTheFileASaveReplaces) {
  EXPECT_EQ(WriteLockPath(path_), (dir_ / ".词汇表.xls.lock").string());
  fs::create_directory(dir_ / "real");
  std::ofstream(dir_ / "real" / "book.xls") << "workbook";
  fs::create_symlink("real/book.xls", dir_ / "link.xls");
  const std::string via_link = WriteLockPath((dir_ / "link.xls").string());
  EXPECT_EQ(fs::path(via_link).filename(), ".book.xls.lock");
  EXPECT_TRUE(fs::equivalent(fs::path(via_link).parent_path(), dir_ / "real"));

  // Taking it creates the file, releasing it keeps it: removing it could break a waiter's lock.
  { WriteLock lock(path_); }
  EXPECT_TRUE(fs::exists(WriteLockPath(path_)));
  { WriteLock lock((dir_ / "link.xls").string()); }
  EXPECT_TRUE(fs::exists(via_link));
}

TEST_F(WriteLockTest, OneHolderAtATimeAndTheWaitIsBounded) {
  std::optional<WriteLock> held(std::in_place, path_);
  // A second writer in this process, and one through a link to the same workbook, wait and give up.
  fs::create_symlink("词汇表.xls", dir_ / "link.xls");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Gets(path_, milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
  EXPECT_FALSE(Gets((dir_ / "link.xls").string(), milliseconds(50)));
  // Another workbook in the same folder has a lock of its own.
  EXPECT_TRUE(Gets((dir_ / "other.xls").string(), milliseconds(0)));
  held.reset();
  EXPECT_TRUE(Gets(path_, milliseconds(0)));
}

TEST_F(WriteLockTest, AnotherProcessHoldsItUntilItEndsHoweverItEnds) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WriteLock lock(path_);
    (void)!write(ready[1], "x", 1);
    pause();  // killed while holding the lock
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_FALSE(Gets(path_, milliseconds(100)));
  // The waiter gets its turn as soon as the holder is gone, within its wait.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  EXPECT_TRUE(Gets(path_, milliseconds(3000)));
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(WriteLockTest, ALinkPlantedAtTheLockFileNameIsRefused) {
  fs::create_symlink("elsewhere", WriteLockPath(path_));
  try {
    WriteLock lock(path_);
    ADD_FAILURE() << "locked through a link";
  } catch (const XlsError& e) {
    EXPECT_EQ(e.code(), XlsErrorCode::Io);
  }
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

}  // namespace
}  // namespace velumin::xls
