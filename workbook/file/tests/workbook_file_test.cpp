// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The workbook file on every system: one contract, built for Linux and for Windows. Cases that
// only one system can show are marked as such.
#include "workbook/file/workbook_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
// windows.h first: the headers after it use its types.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include "testing/temp_dir.h"
#include "workbook/file/background_removal.h"
#include "workbook/file/tests/file_test_support.h"

namespace velumin::xls {
namespace {

namespace fs = std::filesystem;
using namespace file_test;

#ifdef _WIN32
DWORD Attributes(const fs::path& p) { return GetFileAttributesW(p.c_str()); }

// The file's access list in the system's own notation (SDDL), or the error.
std::string AccessList(const fs::path& p) {
  std::wstring name = p.wstring();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD e = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, nullptr, nullptr, &descriptor);
  if (e != ERROR_SUCCESS) return "error " + std::to_string(e);
  wchar_t* text = nullptr;
  std::string out;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text, nullptr)) {
    for (const wchar_t* c = text; *c; ++c) out += static_cast<char>(*c);  // SDDL is ASCII
    LocalFree(text);
  }
  LocalFree(descriptor);
  return out;
}
#endif

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    file_ = dir_ / u8"新标准日本语初级词汇表𠀋.xls";
    path_ = Utf8(file_);
    WriteFile(file_, Content(5000, 1));
  }
  void TearDown() override {
#ifdef _WIN32
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    fs::permissions(dir_, fs::perms::all);
#endif
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The save must fail with Io and leave the folder exactly as it was.
  void ExpectRefused(const std::string& path, const Bytes& bytes, XlsErrorCode code = XlsErrorCode::Io) {
    const auto before = Files();
    const Bytes content = ReadFile(file_);
    try {
      SaveAtomically(path, bytes);
      ADD_FAILURE() << "saved " << path;
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), code) << e.what();
      EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_EQ(Files(), before);  // no temporary file left behind
    EXPECT_EQ(ReadFile(file_), content);
  }

  velumin::testing::TempDir temp_{"file-test"};
  fs::path dir_;
  fs::path file_;
  std::string path_;  // UTF-8, as the data source passes it
};

TEST_F(FileTest, SaveReplacesContentAndReturnsTheFingerprintOfWhatIsOnDisk) {
  const FileSnapshot first = ReadFileSnapshot(path_);
  EXPECT_EQ(Bytes(first.bytes.begin(), first.bytes.end()), Content(5000, 1));
  EXPECT_EQ(first.fingerprint.size, 5000u);
  EXPECT_NE(first.fingerprint.inode, 0u);  // on Windows the file index, which the C runtime's stat lacks
  EXPECT_EQ(first.fingerprint.content_hash, ContentHash(first.bytes));

  FileSnapshot reused;  // one buffer for every read, as an open workbook keeps it
  std::uint64_t previous = first.fingerprint.inode;
  for (const std::size_t size : {7000, 10, 0}) {
    const Bytes next = Content(size, 2);
    const FileFingerprint saved = SaveAtomically(path_, next);
    const FileSnapshot now = ReadFileSnapshot(path_);
    EXPECT_EQ(Bytes(now.bytes.begin(), now.bytes.end()), next);
    EXPECT_EQ(now.fingerprint, saved);
    EXPECT_NE(saved.inode, previous);  // a new file took the name
    previous = saved.inode;
    EXPECT_FALSE(ChangedOnDisk(path_, saved));
    EXPECT_TRUE(ChangedOnDisk(path_, first.fingerprint));
    bool read = false;
    EXPECT_FALSE(ChangedOnDisk(path_, saved, reused, &read));
    EXPECT_TRUE(read);
    EXPECT_EQ(Bytes(reused.bytes.begin(), reused.bytes.end()), next);
    EXPECT_EQ(reused.fingerprint, saved);
  }
  EXPECT_EQ(Files(), std::vector<fs::path>{file_.filename()});
#ifdef _WIN32                                               // Windows only: file attributes
  EXPECT_FALSE(Attributes(file_) & FILE_ATTRIBUTE_HIDDEN);  // not the temporary file's flag
#endif
}

// Checked saves in a row on one open file: each replaced version is removed after its save
// returns, and all of them by the time the last copy of the file is let go; only the workbook
// stays, holding the last save.
TEST_F(FileTest, CheckedSavesRemoveTheVersionsTheyReplaced) {
  FileFingerprint fingerprint;
  {
    std::optional<WorkbookFile> workbook(std::in_place, path_);
    FileSnapshot checked;
    workbook->Read(checked);
    fingerprint = checked.fingerprint;
    for (std::uint8_t seed = 2; seed < 11; ++seed) {
      fingerprint = workbook->Save(Content(5000 + seed, seed), &fingerprint);
      // At most the version this save replaced lies beside the workbook.
      EXPECT_LE(Files().size(), 2u) << "seed " << int(seed);
    }
    const WorkbookFile copy = *workbook;  // copies share the open folder and its removals
    workbook.reset();
    fingerprint = copy.Save(Content(5011, 11), &fingerprint);
  }
  EXPECT_EQ(Files(), std::vector<fs::path>{file_.filename()});
  EXPECT_EQ(ReadFile(file_), Content(5011, 11));
  EXPECT_FALSE(ChangedOnDisk(path_, fingerprint));
}

TEST(BackgroundRemoval, RemovesWhatItIsHandedBeforeItWaitsOrGoes) {
  velumin::testing::TempDir temp{"removal-test"};
  const fs::path dir = temp.path();
  io::Folder folder;
  ASSERT_EQ(io::OpenFolder(Utf8(dir), folder), 0);
  const auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(Utf8(e.path().filename()));
    return out;
  };
  for (const char* name : {"a.tmp", "b.tmp", "c.tmp", "kept.xls"}) WriteFile(dir / name, Content(3000, 1));
  {
    BackgroundRemoval removal(folder);
    removal.Wait();  // nothing handed over: returns at once
    removal.Remove("a.tmp");
    removal.Remove("missing.tmp");  // quietly
    removal.Wait();
    EXPECT_EQ(names(), (std::set<std::string>{"b.tmp", "c.tmp", "kept.xls"}));
    removal.Remove("b.tmp");
    removal.Remove("c.tmp");
  }  // going: what was handed over goes first
  EXPECT_EQ(names(), std::set<std::string>{"kept.xls"});
}

TEST_F(FileTest, SaveCreatesAMissingFile) {
  const fs::path fresh = dir_ / u8"新.xls";
  SaveAtomically(Utf8(fresh), Content(100, 3));
  EXPECT_EQ(ReadFile(fresh), Content(100, 3));
#ifdef _WIN32  // Windows only: file attributes
  EXPECT_FALSE(Attributes(fresh) & FILE_ATTRIBUTE_HIDDEN);
#else  // POSIX only: a new file has the mode the process's umask gives, and the umask stays
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    const mode_t before = umask(mask);
    fs::remove(fresh);
    SaveAtomically(Utf8(fresh), Content(100, 3));
    EXPECT_EQ(umask(before), mask);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
  }
#endif
}

#ifdef _WIN32
TEST_F(FileTest, AccessListIsKept) {  // Windows only
  // Full control for the system and administrators, reading for everyone: not what the folder
  // would give a new file.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)",
                                                                   SDDL_REVISION_1, &descriptor, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  std::wstring name = file_.wstring();
  ASSERT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(descriptor);
  const std::string before = AccessList(file_);
  const std::string fresh_one = AccessList(dir_);
  SaveAtomically(path_, Content(300, 4));
  const std::string after = AccessList(file_);
  std::printf("access list before the save: %s\n             after the save: %s\n   the folder's own: %s\n",
              before.c_str(), after.c_str(), fresh_one.c_str());
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadFile(file_), Content(300, 4));
}

TEST_F(FileTest, SymbolicLinkSurvivesWhereTheSystemMakesThem) {  // Windows only
  fs::create_directory(dir_ / "real");
  const fs::path target = dir_ / "real" / "book.xls", link = dir_ / "link.xls";
  WriteFile(target, Content(100, 1));
  // 2: SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, honoured in developer mode.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), 2))
    GTEST_SKIP() << "this system makes no symbolic link here: error " << GetLastError();
  // Wine 8 makes the link but does not follow it when a program opens it: no link to keep there.
  auto identity = [](const fs::path& p) {
    HANDLE h =
        CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (h != INVALID_HANDLE_VALUE) {
      GetFileInformationByHandle(h, &info);
      CloseHandle(h);
    }
    return static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  };
  if (identity(link) != identity(target)) GTEST_SKIP() << "this system does not follow the link it made";
  SaveAtomically(Utf8(link), Content(200, 2));
  EXPECT_TRUE(Attributes(link) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(ReadFile(target), Content(200, 2));
}

TEST_F(FileTest, AttributesAreKept) {  // Windows only
  ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  SaveAtomically(path_, Content(300, 4));
  EXPECT_EQ(ReadFile(file_), Content(300, 4));
  EXPECT_TRUE(Attributes(file_) & FILE_ATTRIBUTE_HIDDEN);
}
#else
TEST_F(FileTest, PermissionsAndOwnerAreKept) {  // POSIX only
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
#endif

TEST_F(FileTest, ReadOnlyWorkbookIsRefusedAndUntouched) {
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectRefused(path_, Content(100, 5));
  EXPECT_TRUE(Attributes(file_) & FILE_ATTRIBUTE_READONLY);
#else
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  ExpectRefused(path_, Content(100, 5));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
#endif
}

TEST_F(FileTest, UnwritableOrMissingFolderIsRefused) {
  ExpectRefused(Utf8(dir_ / "no-such-folder" / "x.xls"), Content(100, 5));
  ExpectRefused(Utf8(file_ / "x.xls"), Content(100, 5));  // a file as folder
  fs::create_directory(dir_ / "sub");
  ExpectRefused(Utf8(dir_ / "sub"), Content(100, 5));  // a folder as the workbook
#ifndef _WIN32                                         // POSIX only: a folder's write permission
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  ExpectRefused(path_, Content(100, 5));
#endif
}

#ifndef _WIN32
TEST_F(FileTest, FullDiskLeavesTheOriginalAndNoTemporaryFile) {  // POSIX only: a file size limit
  const Bytes original = ReadFile(file_);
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
  EXPECT_EQ(ReadFile(file_), original);
  EXPECT_EQ(Files(), before);
}

TEST_F(FileTest, SymbolicLinkSurvivesAndItsTargetIsSaved) {  // POSIX only: Wine makes no symbolic links
  fs::create_directory(dir_ / "real");
  const fs::path target = dir_ / "real" / "book.xls";
  WriteFile(target, Content(100, 1));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const fs::path link = dir_ / "link.xls";
  fs::create_symlink("real/book.xls", link);

  const FileSnapshot snap = ReadFileSnapshot(link.string());
  const FileFingerprint saved = SaveAtomically(link.string(), Content(200, 2));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/book.xls");
  EXPECT_EQ(ReadFile(target), Content(200, 2));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms(0640));
  EXPECT_TRUE(ChangedOnDisk(link.string(), snap.fingerprint));
  EXPECT_FALSE(ChangedOnDisk(link.string(), saved));
  EXPECT_EQ(std::set<std::string>({"book.xls"}), [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "real")) names.insert(e.path().filename().string());
    return names;
  }());
}
#endif

#ifdef _WIN32
// Windows only: a spreadsheet program keeps the workbook open without delete sharing: the save
// fails cleanly while it does, named as the other program's hold, and works once it has let go.
TEST_F(FileTest, SaveWhileAnotherProcessHoldsTheWorkbook) {
  const fs::path marker = dir_.parent_path() / (dir_.filename().wstring() + L".held");
  std::wstring command = L"\"" + (fs::current_path() / VELUMIN_HOLD_FILE).wstring() + L"\" \"" +
                         file_.wstring() + L"\" \"" + marker.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process))
      << GetLastError();
  for (int i = 0; i < 3000 && !fs::exists(marker); ++i) Sleep(10);
  ASSERT_TRUE(fs::exists(marker)) << "the holder did not start";
  const FileFingerprint before = ReadFileSnapshot(path_).fingerprint;

  ExpectRefused(path_, Content(6000, 6), XlsErrorCode::InUse);
  EXPECT_FALSE(ChangedOnDisk(path_, before));

  fs::remove(marker);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  SaveAtomically(path_, Content(6000, 6));
  EXPECT_EQ(ReadFile(file_), Content(6000, 6));
}
#endif

// The file's last-write time, set back to what it was when remembered.
class KeptTime {
 public:
#ifdef _WIN32
  explicit KeptTime(const fs::path&) {}  // a fixed time with sub-second ticks
  void Restore(const fs::path& p) const {
    HANDLE h =
        CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written_));
    CloseHandle(h);
  }

 private:
  FILETIME written_{0x12345678, 0x01D9ABCD};
#else
  explicit KeptTime(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(stat(p.c_str(), &st), 0);
    times_[0] = st.st_atim;
    times_[1] = st.st_mtim;
  }
  void Restore(const fs::path& p) const { ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times_, 0), 0); }

 private:
  timespec times_[2];
#endif
};

TEST_F(FileTest, ChangedOnDiskSeesEveryKindOfOutsideEdit) {
  const FileFingerprint fp = ReadFileSnapshot(path_).fingerprint;
  EXPECT_FALSE(ChangedOnDisk(path_, fp));
  const KeptTime time(file_);

  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"size changed", [&] { WriteFile(file_, Content(5001, 1)); }},
      {"same size, time restored",
       [&] {
         Bytes b = Content(5000, 1);
         b[4000] ^= 1;
         WriteFile(file_, b);
         time.Restore(file_);
       }},
      {"replaced by another file with the same content and time",
       [&] {
         const fs::path other = dir_ / "other.xls";
         WriteFile(other, Content(5000, 1));
         time.Restore(other);
#ifdef _WIN32
         ASSERT_TRUE(MoveFileExW(other.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING));
#else
         // Keep the old inode alive so that the new file cannot reuse its number.
         fs::create_hard_link(file_, dir_ / "keep");
         fs::rename(other, file_);
#endif
       }},
      {"deleted", [&] { fs::remove(file_); }},
      {"replaced by a folder",
       [&] {
         fs::remove(file_);
         fs::create_directory(file_);
       }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    fs::remove_all(file_);
    fs::remove(dir_ / "keep");
    WriteFile(file_, Content(5000, 1));
    time.Restore(file_);
    const FileFingerprint original = ReadFileSnapshot(path_).fingerprint;
    ASSERT_FALSE(ChangedOnDisk(path_, original));
    e.edit();
    EXPECT_TRUE(ChangedOnDisk(path_, original));
  }
}

TEST_F(FileTest, ReadingWhatIsNotAWorkbookFileIsAnIoError) {
  const fs::path huge = dir_ / "huge.xls";  // sparse on Linux: costs no disk
  WriteFile(huge, {});
  fs::resize_file(huge, kMaxWorkbookFileBytes + 1);
  std::vector<fs::path> paths{dir_ / "missing.xls", dir_, huge};
#ifndef _WIN32  // POSIX only: a FIFO is refused at once instead of waiting for a writer
  const fs::path fifo = dir_ / "fifo.xls";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  paths.push_back(fifo);
#endif
  for (const fs::path& p : paths) {
    try {
      ReadFileSnapshot(Utf8(p));
      ADD_FAILURE() << Utf8(p);
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), XlsErrorCode::Io);
    }
  }
}

TEST(ContentHash, EveryByteAndTheLengthCount) {
  std::set<std::uint64_t> seen;
  Bytes zeros;
  for (int len = 0; len <= 40; ++len, zeros.push_back(0))
    EXPECT_TRUE(seen.insert(ContentHash(zeros)).second) << len;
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
