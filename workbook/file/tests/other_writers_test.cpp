// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The save in a folder shared with other programs and other users: an edit that arrives while we
// save is kept, nobody gains or loses access to the workbook through a save, and the clean-up of
// crashed saves touches nothing but our own leftovers.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "testing/temp_dir.h"
#include "workbook/file/file_io.h"
#include "workbook/file/tests/file_test_support.h"
#include "workbook/file/workbook_file.h"

namespace velumin::xls {
namespace {

namespace fs = std::filesystem;
using namespace file_test;

class OtherWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    file_ = dir_ / u8"新标准日本语初级词汇表.xls";
    path_ = Utf8(file_);
    WriteFile(file_, Content(5000, 1));
  }
  void TearDown() override { io::ObserveCalls({}); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(Utf8(e.path().filename()));
    return names;
  }
  std::string Hidden(const std::string& suffix) const {
    // Appended rather than "." + name: g++ 12 at -O2 takes the operator+ for an overlapping copy.
    std::string name = ".";
    name += Utf8(file_.filename());
    name += suffix;
    return name;
  }
  // A UTF-8 name in the folder: a narrow path would be read in the ANSI code page on Windows.
  fs::path At(const std::string& name) const {
    return dir_ / fs::path(std::u8string(name.begin(), name.end()));
  }
  // The save's temporary file, while there is one.
  fs::path Temporary() const {
    for (const auto& e : fs::directory_iterator(dir_))
      if (Utf8(e.path().filename()).find(".~velumin-save-") != std::string::npos) return e.path();
    return {};
  }

  velumin::testing::TempDir temp_{"other-writers"};
  fs::path dir_;
  fs::path file_;
  std::string path_;
};

// Another program puts its version in place at one moment of our checked save: renamed over the
// workbook (as sync clients and spreadsheet programs save), or written in place with the same size
// and its time put back. Theirs stays and our save is refused as a change on disk.
TEST_F(OtherWriters, AnEditArrivingDuringTheSaveIsKeptAndTheSaveRefused) {
  const Bytes theirs = Content(5000, 77), ours = Content(5000, 9);
  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"renamed into place",
       [&] {
         WriteFile(dir_ / "theirs", theirs);
         fs::rename(dir_ / "theirs", file_);
       }},
      {"written in place, time put back",
       [&] {
         const auto time = fs::last_write_time(file_);
         std::fstream out(file_, std::ios::binary | std::ios::in | std::ios::out);
         out.write(reinterpret_cast<const char*>(theirs.data()), static_cast<std::streamsize>(theirs.size()));
         out.close();
         fs::last_write_time(file_, time);
       }},
  };
  const struct {
    const char* what;
    const char* call;  // the edit comes just before the first such call after the temporary file is closed
    io::Fault fault;   // what that call then suffers
  } moments[] = {
      {"before the last check", "examine name", io::Fault::None},
#ifndef _WIN32  // where the system exchanges in one step: between the check and the exchange
      {"between the check and the exchange", "exchange", io::Fault::None},
#endif
      {"before the last check, no exchange here", "examine name", io::Fault::Unsupported},
  };
  for (const auto& moment : moments) {
    for (const auto& edit : edits) {
      SCOPED_TRACE(std::string(edit.what) + " " + moment.what);
      WriteFile(file_, Content(5000, 1));
      WorkbookFile workbook(path_);
      FileSnapshot checked;
      workbook.Read(checked);
      bool closed = false, edited = false;
      {
        Observing observe([&](int, const char* call) {
          if (std::strcmp(call, "close") == 0) closed = true;
          if (closed && !edited && std::strcmp(call, moment.call) == 0) {
            edit.edit();
            edited = true;
          }
          return std::strcmp(call, "exchange") == 0 ? moment.fault : io::Fault::None;
        });
        try {
          workbook.Save(ours, &checked.fingerprint);
          ADD_FAILURE() << "saved over their edit";
        } catch (const XlsError& e) {
          EXPECT_EQ(e.code(), XlsErrorCode::Changed) << e.what();
        }
      }
      EXPECT_TRUE(edited);
      EXPECT_EQ(ReadFile(file_), theirs);
      EXPECT_EQ(Files(), std::set<std::string>{Utf8(file_.filename())});
    }
  }
  // Without an edit the same save goes through, with the exchange and without it, whether what the
  // exchange brings out is compared by hash or with the checked content the caller holds.
  for (const io::Fault fault : {io::Fault::None, io::Fault::Unsupported}) {
    for (const bool content_held : {false, true}) {
      WriteFile(file_, Content(5000, 1));
      WorkbookFile workbook(path_);
      FileSnapshot checked;
      workbook.Read(checked);
      Observing observe([&](int, const char* call) {
        return std::strcmp(call, "exchange") == 0 ? fault : io::Fault::None;
      });
      const std::span<const std::uint8_t> held = checked.bytes;
      const FileFingerprint saved =
          workbook.Save(ours, &checked.fingerprint, content_held ? held : held.first(0));
      EXPECT_EQ(ReadFile(file_), ours);
      EXPECT_FALSE(ChangedOnDisk(path_, saved));
      EXPECT_EQ(Files(), std::set<std::string>{Utf8(file_.filename())});
    }
  }
}

#ifndef _WIN32  // where the system exchanges in one step
// What the exchange brings out is held against the checked content byte for byte: one byte apart
// from it, and the save is undone and refused, the file as it was.
TEST_F(OtherWriters, WhatTheExchangeBringsOutIsComparedWithTheCheckedContent) {
  const Bytes original = Content(5000, 1), ours = Content(5000, 9);
  for (const std::size_t at : {std::size_t{0}, std::size_t{2500}, std::size_t{4999}}) {
    SCOPED_TRACE(at);
    WriteFile(file_, original);
    WorkbookFile workbook(path_);
    FileSnapshot checked;
    workbook.Read(checked);
    Bytes other = original;
    other[at] ^= 1;
    try {
      workbook.Save(ours, &checked.fingerprint, other);
      ADD_FAILURE() << "saved though what came out was not what was checked";
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), XlsErrorCode::Changed) << e.what();
    }
    EXPECT_EQ(ReadFile(file_), original);
    EXPECT_EQ(Files(), std::set<std::string>{Utf8(file_.filename())});
  }
}
#endif

#ifndef _WIN32  // POSIX only: owners, modes and access lists

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

// The temporary file is ours alone as it is created, and has the workbook's owner, group and mode
// before its first byte.
TEST_F(OtherWriters, TheNewFileIsNeverOpenToMoreThanTheWorkbook) {
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(file_.c_str(), 1234, 2345), 0);
  }
  ::umask(0);  // the most open a process may create files
  std::vector<std::string> seen;
  {
    Observing observe([&](int, const char* call) {
      const fs::path temp = Temporary();
      if (temp.empty()) return io::Fault::None;
      const struct stat st = StatOf(temp);
      if (std::strcmp(call, "keep access") == 0) {
        seen.push_back("created");
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
      }
      if (std::strcmp(call, "write") == 0 && st.st_size == 0) {
        seen.push_back("first write");
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (root) {
          EXPECT_EQ(st.st_uid, 1234u);
          EXPECT_EQ(st.st_gid, 2345u);
        }
      }
      return io::Fault::None;
    });
    SaveAtomically(path_, Content(3000, 4));
  }
  ::umask(022);
  EXPECT_EQ(seen, (std::vector<std::string>{"created", "first write"}));
  EXPECT_EQ(StatOf(file_).st_mode & 07777, 0640u);
}

std::string Attribute(const fs::path& p, const char* name) {
  char value[4096];
  const ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
  return n < 0 ? "errno " + std::to_string(errno) : std::string(value, static_cast<std::size_t>(n));
}

bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// A workbook shared with one more user through its access list keeps the list, mask and all; one
// without a list gets none from its folder's default list.
TEST_F(OtherWriters, TheAccessListIsKeptAndNoneIsInherited) {
  ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
  if (!Shell("setfacl -m u:nobody:r,g:nogroup:rw,m:rw '" + file_.string() + "'"))
    GTEST_SKIP() << "no setfacl, or no access lists on this file system";
  const std::string list = Attribute(file_, "system.posix_acl_access");
  ASSERT_EQ(list.rfind("errno", 0), std::string::npos) << list;
  const mode_t mode = StatOf(file_).st_mode & 07777;
  SaveAtomically(path_, Content(3000, 4));
  EXPECT_EQ(Attribute(file_, "system.posix_acl_access"), list);
  EXPECT_EQ(StatOf(file_).st_mode & 07777, mode);

  ASSERT_TRUE(Shell("setfacl -b '" + file_.string() + "'"));
  ASSERT_TRUE(Shell("setfacl -d -m u:nobody:rwx '" + dir_.string() + "'"));
  ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
  SaveAtomically(path_, Content(3000, 5));
  EXPECT_EQ(Attribute(file_, "system.posix_acl_access"), "errno " + std::to_string(ENODATA));
  EXPECT_EQ(StatOf(file_).st_mode & 07777, 0600u);
  // Other attributes travel too.
  ASSERT_EQ(::setxattr(file_.c_str(), "user.velumin-test", "kept", 4, 0), 0);
  SaveAtomically(path_, Content(3000, 6));
  EXPECT_EQ(Attribute(file_, "user.velumin-test"), "kept");
}

// Root's runs only: another user, allowed to write the workbook and its folder, cannot make it
// theirs by saving: the save is refused and the workbook stays as it was, owner and all.
TEST_F(OtherWriters, AnotherUsersWorkbookIsNotGivenAway) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  ASSERT_EQ(chown(file_.c_str(), 1234, 1234), 0);
  ASSERT_EQ(chmod(file_.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const Bytes before = ReadFile(file_);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(2345) != 0 || setuid(2345) != 0) _exit(3);
    try {
      SaveAtomically(path_, Content(3000, 4));
    } catch (const XlsError& e) {
      _exit(e.code() == XlsErrorCode::NotOwner ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: another error, 3: could not change user";
  EXPECT_EQ(ReadFile(file_), before);
  EXPECT_EQ(StatOf(file_).st_uid, 1234u);
  EXPECT_EQ(Files(), std::set<std::string>{Utf8(file_.filename())});
}

#endif

// Beside the workbook: a crashed save's leftover of ours, which goes; the user's own files with
// names like ours, another user's file of our very form, and a leftover a live save still holds,
// which all stay.
TEST_F(OtherWriters, TheCleanUpRemovesOnlyOurOwnLeftovers) {
  const std::string ours = Hidden(".~velumin-save-AAAAAAAAAAAAAAAA.tmp");
  std::set<std::string> kept = {Hidden(".backup.tmp"), Hidden(".Notes.tmp"),
                                Hidden(".~velumin-save-short.tmp")};
  for (const auto& name : kept) WriteFile(At(name), Content(10, 2));
  WriteFile(At(ours), Content(10, 2));
#ifndef _WIN32  // POSIX only: another user's file (root's runs), a lock held by a live save
  if (geteuid() == 0) {
    const std::string theirs = Hidden(".~velumin-save-BBBBBBBBBBBBBBBB.tmp");
    WriteFile(At(theirs), Content(10, 2));
    ASSERT_EQ(chown(At(theirs).c_str(), 1234, 1234), 0);
    kept.insert(theirs);
  }
  const std::string live = Hidden(".~velumin-save-CCCCCCCCCCCCCCCC.tmp");
  WriteFile(At(live), Content(10, 2));
  kept.insert(live);
  const int held = ::open(At(live).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
#endif

  SaveAtomically(path_, Content(3000, 4));
#ifndef _WIN32
  ::close(held);
#endif
  kept.insert(Utf8(file_.filename()));
  EXPECT_EQ(Files(), kept);
}

}  // namespace
}  // namespace velumin::xls
