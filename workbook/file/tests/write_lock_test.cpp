// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The write lock on every system: one contract, built for Linux and for Windows. Cases that only
// one system can show are marked as such.
#include "workbook/file/write_lock.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "testing/temp_dir.h"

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
    dir_ = temp_.path();
    file_ = dir_ / u8"词汇表.xls";
    path_ = Utf8(file_);
    std::ofstream(file_) << "workbook";
  }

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

  velumin::testing::TempDir temp_{"lock-test"};
  fs::path dir_;
  fs::path file_;
  std::string path_;  // UTF-8, as the data source passes it
};

TEST_F(WriteLockTest, TheLockFileLiesBesideTheFileASaveReplaces) {
  const fs::path lock_file = dir_ / u8".词汇表.xls.lock";
  EXPECT_TRUE(fs::equivalent(Path(WriteLockPath(path_)).parent_path(), dir_));
  EXPECT_EQ(Path(WriteLockPath(path_)).filename(), lock_file.filename());
  // Taking it creates the file beside the workbook, releasing it removes it.
  {
    WriteLock lock(path_);
    EXPECT_TRUE(fs::exists(lock_file));
  }
  EXPECT_FALSE(fs::exists(lock_file));
#ifdef _WIN32  // Windows only: forward slashes reach the same lock file
  std::string forward = path_;
  for (char& c : forward)
    if (c == '\\') c = '/';
  EXPECT_EQ(Path(WriteLockPath(forward)).filename(), Path(WriteLockPath(path_)).filename());
  {
    WriteLock lock(forward);
    EXPECT_TRUE(fs::exists(lock_file));
    EXPECT_FALSE(Gets(path_, milliseconds(0)));
  }
  EXPECT_FALSE(fs::exists(lock_file));
#else  // POSIX only: beside a link's target, not beside the link
  fs::create_directory(dir_ / "real");
  std::ofstream(dir_ / "real" / "book.xls") << "workbook";
  fs::create_symlink("real/book.xls", dir_ / "link.xls");
  const std::string via_link = WriteLockPath((dir_ / "link.xls").string());
  EXPECT_EQ(fs::path(via_link).filename(), ".book.xls.lock");
  EXPECT_TRUE(fs::equivalent(fs::path(via_link).parent_path(), dir_ / "real"));
  {
    WriteLock lock((dir_ / "link.xls").string());
    EXPECT_TRUE(fs::exists(via_link));
  }
  EXPECT_FALSE(fs::exists(via_link));
#endif
}

TEST_F(WriteLockTest, OneHolderAtATimeAndTheWaitIsBounded) {
  std::optional<WriteLock> held(std::in_place, path_);
  // A second writer in this process waits and gives up.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Gets(path_, milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
#ifndef _WIN32  // POSIX only: so does one through a link to the same workbook
  fs::create_symlink(file_.filename(), dir_ / "link.xls");
  EXPECT_FALSE(Gets((dir_ / "link.xls").string(), milliseconds(50)));
#endif
  // Another workbook in the same folder has a lock of its own.
  EXPECT_TRUE(Gets(Utf8(dir_ / "other.xls"), milliseconds(0)));
  held.reset();
  EXPECT_TRUE(Gets(path_, milliseconds(0)));
}

// A writer in another process that holds the lock until it is killed.
class Holder {
 public:
#ifdef _WIN32
  explicit Holder(const fs::path& workbook) {
    const fs::path marker = workbook.parent_path() / "held";
    std::wstring command = L"\"" + (fs::current_path() / VELUMIN_HOLD_WRITE_LOCK).wstring() + L"\" \"" +
                           workbook.wstring() + L"\" \"" + marker.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_);
    for (int i = 0; started_ && i < 3000 && !fs::exists(marker); ++i) Sleep(10);
    started_ = started_ && fs::exists(marker);
  }
  bool Kill() { return TerminateProcess(process_.hProcess, 9); }
  ~Holder() {
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }

 private:
  PROCESS_INFORMATION process_{};
#else
  explicit Holder(const fs::path& workbook) {
    int ready[2];
    if (pipe(ready) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      WriteLock lock(workbook.string());
      (void)!write(ready[1], "x", 1);
      pause();  // killed while holding the lock
      _exit(0);
    }
    char c;
    started_ = child_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    close(ready[1]);
  }
  bool Kill() { return kill(child_, SIGKILL) == 0; }
  ~Holder() {
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }

 private:
  pid_t child_ = -1;
#endif
 public:
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

TEST_F(WriteLockTest, AnotherProcessHoldsItUntilItEndsHoweverItEnds) {
  Holder holder(file_);
  ASSERT_TRUE(holder.started()) << "the holder did not start";
  EXPECT_FALSE(Gets(path_, milliseconds(100)));
  // The waiter gets its turn as soon as the holder is gone, within its wait.
  ASSERT_TRUE(holder.Kill());
  EXPECT_TRUE(Gets(path_, milliseconds(3000)));
  // The lock file the killed holder left is removed by the next writer.
  EXPECT_FALSE(fs::exists(Path(WriteLockPath(path_))));
}

#ifndef _WIN32
TEST_F(WriteLockTest, ALinkPlantedAtTheLockFileNameIsRefused) {  // POSIX only: Wine makes no symbolic links
  fs::create_symlink("elsewhere", WriteLockPath(path_));
  try {
    WriteLock lock(path_);
    ADD_FAILURE() << "locked through a link";
  } catch (const XlsError& e) {
    EXPECT_EQ(e.code(), XlsErrorCode::Io);
  }
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}
#endif

}  // namespace
}  // namespace velumin::xls
