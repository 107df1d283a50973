// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/workbook_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "workbook/file/whole_file.h"

namespace velumin::xls {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Content(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return b;
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "file-test-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    path_ = (dir_ / "词汇表.xls").string();
    WriteWholeFile(path_, Content(5000, 1));
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::all);
    fs::remove_all(dir_);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The save must fail with Io and leave the folder exactly as it was.
  void ExpectRefused(const std::string& path, const Bytes& bytes) {
    const auto before = Files();
    const Bytes content = ReadWholeFile(path_);
    try {
      SaveAtomically(path, bytes);
      ADD_FAILURE() << "saved " << path;
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), XlsErrorCode::Io);
      EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_EQ(Files(), before);  // no temporary file left behind
    EXPECT_EQ(ReadWholeFile(path_), content);
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(FileTest, SaveReplacesContentAndReturnsTheFingerprintOfWhatIsOnDisk) {
  const FileSnapshot first = ReadFileSnapshot(path_);
  EXPECT_EQ(first.bytes, Content(5000, 1));
  EXPECT_EQ(first.fingerprint.size, 5000u);
  EXPECT_EQ(first.fingerprint.content_hash, ContentHash(first.bytes));

  FileSnapshot reused;  // one buffer for every read, as an open workbook keeps it
  for (const std::size_t size : {7000, 10, 0}) {
    const Bytes next = Content(size, 2);
    const FileFingerprint saved = SaveAtomically(path_, next);
    const FileSnapshot now = ReadFileSnapshot(path_);
    EXPECT_EQ(now.bytes, next);
    EXPECT_EQ(now.fingerprint, saved);
    EXPECT_FALSE(ChangedOnDisk(path_, saved));
    EXPECT_TRUE(ChangedOnDisk(path_, first.fingerprint));
    bool read = false;
    EXPECT_FALSE(ChangedOnDisk(path_, saved, reused, &read));
    EXPECT_TRUE(read);
    EXPECT_EQ(reused.bytes, next);
    EXPECT_EQ(reused.fingerprint, saved);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"词汇表.xls"});
}

TEST_F(FileTest, SaveCreatesAMissingFile) {
  const std::string fresh = (dir_ / "new.xls").string();
  SaveAtomically(fresh, Content(100, 3));
  EXPECT_EQ(ReadWholeFile(fresh), Content(100, 3));
}

TEST_F(FileTest, PermissionsAndOwnerAreKept) {
  for (const mode_t mode : {0600, 0640, 0664, 0604}) {
    ASSERT_EQ(chmod(path_.c_str(), mode), 0);
    SaveAtomically(path_, Content(3000, static_cast<std::uint8_t>(mode)));
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path_.c_str(), 1234, 2345), 0);
    SaveAtomically(path_, Content(3000, 9));
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
  }
}

TEST_F(FileTest, ReadOnlyWorkbookIsRefusedAndUntouched) {
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  ExpectRefused(path_, Content(100, 5));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(FileTest, UnwritableOrMissingFolderIsRefused) {
  ExpectRefused((dir_ / "no-such-folder" / "x.xls").string(), Content(100, 5));
  ExpectRefused((dir_ / "词汇表.xls" / "x.xls").string(), Content(100, 5));  // a file as folder
  fs::create_directory(dir_ / "sub");
  ExpectRefused((dir_ / "sub").string(), Content(100, 5));  // a folder as the workbook
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  ExpectRefused(path_, Content(100, 5));
}

TEST_F(FileTest, FullDiskLeavesTheOriginalAndNoTemporaryFile) {
  const Bytes original = ReadWholeFile(path_);
  const auto before = Files();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past the limit fails with EFBIG, as a full disk fails with ENOSPC.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      SaveAtomically(path_, Content(100000, 7));
    } catch (const XlsError& e) {
      _exit(e.code() == XlsErrorCode::Io ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: wrong error";
  EXPECT_EQ(ReadWholeFile(path_), original);
  EXPECT_EQ(Files(), before);
}

TEST_F(FileTest, SymbolicLinkSurvivesAndItsTargetIsSaved) {
  fs::create_directory(dir_ / "real");
  const fs::path target = dir_ / "real" / "book.xls";
  WriteWholeFile(target, Content(100, 1));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const fs::path link = dir_ / "link.xls";
  fs::create_symlink("real/book.xls", link);

  const FileSnapshot snap = ReadFileSnapshot(link.string());
  const FileFingerprint saved = SaveAtomically(link.string(), Content(200, 2));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/book.xls");
  EXPECT_EQ(ReadWholeFile(target), Content(200, 2));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms(0640));
  EXPECT_TRUE(ChangedOnDisk(link.string(), snap.fingerprint));
  EXPECT_FALSE(ChangedOnDisk(link.string(), saved));
  EXPECT_EQ(std::set<std::string>({"book.xls"}), [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "real")) names.insert(e.path().filename().string());
    return names;
  }());
}

TEST_F(FileTest, ChangedOnDiskSeesEveryKindOfOutsideEdit) {
  const FileFingerprint fp = ReadFileSnapshot(path_).fingerprint;
  EXPECT_FALSE(ChangedOnDisk(path_, fp));

  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  auto restore_time = [&](const std::string& p) { ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0); };

  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"size changed", [&] { WriteWholeFile(path_, Content(5001, 1)); }},
      {"same size, time restored", [&] {
         Bytes b = Content(5000, 1);
         b[4000] ^= 1;
         WriteWholeFile(path_, b);
         restore_time(path_);
       }},
      {"replaced by another file with the same content and time", [&] {
         const std::string other = path_ + ".other";
         WriteWholeFile(other, Content(5000, 1));
         restore_time(other);
         // Keep the old inode alive so that the new file cannot reuse its number.
         ASSERT_EQ(link(path_.c_str(), (path_ + ".keep").c_str()), 0);
         ASSERT_EQ(rename(other.c_str(), path_.c_str()), 0);
       }},
      {"deleted", [&] { fs::remove(path_); }},
      {"replaced by a folder", [&] {
         fs::remove(path_);
         fs::create_directory(path_);
       }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    fs::remove_all(path_);
    fs::remove(path_ + ".keep");
    WriteWholeFile(path_, Content(5000, 1));
    restore_time(path_);
    const FileFingerprint original = ReadFileSnapshot(path_).fingerprint;
    ASSERT_FALSE(ChangedOnDisk(path_, original));
    e.edit();
    EXPECT_TRUE(ChangedOnDisk(path_, original));
  }
}

TEST_F(FileTest, ReadingWhatIsNotAWorkbookFileIsAnIoError) {
  const fs::path huge = dir_ / "huge.xls";  // sparse: costs no disk
  WriteWholeFile(huge, {});
  fs::resize_file(huge, kMaxWorkbookFileBytes + 1);
  for (const fs::path& p : {dir_ / "missing.xls", dir_, huge}) {
    try {
      ReadFileSnapshot(p.string());
      ADD_FAILURE() << p;
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), XlsErrorCode::Io);
    }
  }
}

TEST(ContentHash, EveryByteAndTheLengthCount) {
  std::set<std::uint64_t> seen;
  Bytes zeros;
  for (int len = 0; len <= 40; ++len, zeros.push_back(0)) EXPECT_TRUE(seen.insert(ContentHash(zeros)).second) << len;
  // 37: one 32-byte stripe, a word and a tail; 107: three stripes over all four lanes, then words
  // and a tail.
  for (const std::size_t length : {37u, 107u}) {
    const Bytes base = Content(length, 3);
    EXPECT_TRUE(seen.insert(ContentHash(base)).second);
    for (std::size_t i = 0; i < base.size(); ++i)
      for (int bit = 0; bit < 8; ++bit) {
        Bytes b = base;
        b[i] ^= static_cast<std::uint8_t>(1 << bit);
        EXPECT_TRUE(seen.insert(ContentHash(b)).second) << length << " " << i << ":" << bit;
      }
  }
}

}  // namespace
}  // namespace velumin::xls
