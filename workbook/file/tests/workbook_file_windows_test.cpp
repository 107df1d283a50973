// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The workbook file under Windows: Chinese names, identity from the handle, attributes, and a save
// while another process holds the workbook open.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "workbook/file/workbook_file.h"

namespace velumin::xls {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Turns the path into its UTF-8 bytes in a plain std::string, the form the data source hands paths
// over in. The tests therefore reach the workbook functions through their byte-string entry points
// with non-ASCII names.
std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// A file that cannot be opened gives an empty vector, because the failed stream's iterator equals
// the end iterator at once.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Byte i is (i*31 + seed) mod 256: seed 1 gives 1, 32, 63, ... Two seeds therefore give different
// bytes at the same size, so a check that compares content cannot pass on size alone.
Bytes Content(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return b;
}

DWORD Attributes(const fs::path& p) { return GetFileAttributesW(p.c_str()); }

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // create_directory returns false when the name already exists, so the loop draws random names
    // until it gets a folder of its own.
    do dir_ = fs::temp_directory_path() / ("file-test-" + std::to_string(random()));
    while (!fs::create_directory(dir_));
    // The last character lies outside the Basic Multilingual Plane and takes a surrogate pair in
    // UTF-16. That tests the conversion to wide names past the two-byte range.
    file_ = dir_ / u8"新标准日本语初级词汇表𠀋.xls";
    path_ = Utf8(file_);
    WriteFile(file_, Content(5000, 1));
  }
  void TearDown() override {
    // Windows refuses to delete a read-only file, so each attribute is cleared before remove_all
    // runs.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir_);
  }
  // Sorted, so lists taken before and after a save compare equal whatever order the directory
  // gives.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The save must fail with Io and leave the folder exactly as it was.
  void ExpectRefused(const std::string& path, const Bytes& bytes) {
    const auto before = Files();
    const Bytes content = ReadFile(file_);
    try {
      SaveAtomically(path, bytes);
      ADD_FAILURE() << "saved " << path;
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), XlsErrorCode::Io);
      EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_EQ(Files(), before);  // no temporary file left behind
    EXPECT_EQ(ReadFile(file_), content);
  }

  fs::path dir_;
  fs::path file_;
  std::string path_;  // UTF-8, as the data source passes it
};

TEST_F(FileTest, SaveReplacesContentAndReturnsTheFingerprintOfWhatIsOnDisk) {
  const FileSnapshot first = ReadFileSnapshot(path_);
  EXPECT_EQ(first.bytes, Content(5000, 1));
  EXPECT_EQ(first.fingerprint.size, 5000u);
  EXPECT_NE(first.fingerprint.inode, 0u);  // the file index, which the C runtime's stat lacks
  EXPECT_EQ(first.fingerprint.content_hash, ContentHash(first.bytes));

  // A single snapshot, filled on every pass by the ChangedOnDisk overload, which reports through
  // read whether it read the file.
  FileSnapshot reused;
  std::uint64_t previous = first.fingerprint.inode;
  // The sizes include 0, so an empty save must also round-trip and get a fingerprint of its own.
  for (const std::size_t size : {7000, 10, 0}) {
    const Bytes next = Content(size, 2);
    const FileFingerprint saved = SaveAtomically(path_, next);
    const FileSnapshot now = ReadFileSnapshot(path_);
    EXPECT_EQ(now.bytes, next);
    EXPECT_EQ(now.fingerprint, saved);
    EXPECT_NE(saved.inode, previous);  // a new file took the name
    previous = saved.inode;
    EXPECT_FALSE(ChangedOnDisk(path_, saved));
    // The first fingerprint must still count as changed after every save, not only after the first
    // one.
    EXPECT_TRUE(ChangedOnDisk(path_, first.fingerprint));
    bool read = false;
    EXPECT_FALSE(ChangedOnDisk(path_, saved, reused, &read));
    EXPECT_TRUE(read);
    EXPECT_EQ(reused.bytes, next);
  }
  EXPECT_EQ(Files(), std::vector<fs::path>{file_.filename()});
  EXPECT_FALSE(Attributes(file_) & FILE_ATTRIBUTE_HIDDEN);  // not the temporary file's flag
}

// A file created by the save must not carry the hidden flag. A file that already existed must keep
// its hidden and archive attributes across the save.
TEST_F(FileTest, SaveCreatesAMissingFileAndKeepsAttributes) {
  const fs::path fresh = dir_ / u8"新.xls";
  SaveAtomically(Utf8(fresh), Content(100, 3));
  EXPECT_EQ(ReadFile(fresh), Content(100, 3));
  EXPECT_FALSE(Attributes(fresh) & FILE_ATTRIBUTE_HIDDEN);

  ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  SaveAtomically(path_, Content(300, 4));
  EXPECT_EQ(ReadFile(file_), Content(300, 4));
  EXPECT_TRUE(Attributes(file_) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FileTest, ReadOnlyWorkbookIsRefusedAndUntouched) {
  ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectRefused(path_, Content(100, 5));
  EXPECT_TRUE(Attributes(file_) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(FileTest, MissingFolderOrFolderAsWorkbookIsRefused) {
  ExpectRefused(Utf8(dir_ / "no-such-folder" / "x.xls"), Content(100, 5));
  // Appending a component puts the existing workbook file where a folder is expected.
  ExpectRefused(path_ + "\\x.xls", Content(100, 5));  // a file as folder
  fs::create_directory(dir_ / "sub");
  ExpectRefused(Utf8(dir_ / "sub"), Content(100, 5));
}

// A spreadsheet program keeps the workbook open without delete sharing: the save fails cleanly
// while it does, and works once it has let go.
TEST_F(FileTest, SaveWhileAnotherProcessHoldsTheWorkbook) {
  // The marker sits beside the test folder rather than in it, so it does not show up in the file
  // lists that ExpectRefused compares.
  const fs::path marker = dir_.parent_path() / (dir_.filename().wstring() + L".held");
  // Each path is quoted so that it stays one argument if it holds spaces. The workbook and the
  // marker paths are passed to the holder program.
  std::wstring command = L"\"" + (fs::current_path() / VELUMIN_HOLD_FILE).wstring() + L"\" \"" + file_.wstring() +
                         L"\" \"" + marker.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      << GetLastError();
  // Waits up to 3000 × 10 ms, about 30 s, for the marker; the test takes its appearance to mean
  // the workbook is held.
  for (int i = 0; i < 3000 && !fs::exists(marker); ++i) Sleep(10);
  ASSERT_TRUE(fs::exists(marker)) << "the holder did not start";
  const FileFingerprint before = ReadFileSnapshot(path_).fingerprint;

  ExpectRefused(path_, Content(6000, 6));
  EXPECT_FALSE(ChangedOnDisk(path_, before));

  // Removing the marker is the test's signal to the holder to let go; the holder must then exit
  // with code 0 within 30 s.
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

TEST_F(FileTest, ChangedOnDiskSeesEveryKindOfOutsideEdit) {
  // Shared with keep_time and reset to the same value before each case, so a restored time always
  // equals the time in that case's original fingerprint.
  FILETIME written{};
  // Sets only the last-write time; the null creation and access arguments leave those times as
  // they are.
  auto keep_time = [&](const fs::path& p) {
    HANDLE h = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    CloseHandle(h);
  };
  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"size changed", [&] { WriteFile(file_, Content(5001, 1)); }},
      {"same size, time restored", [&] {
         Bytes b = Content(5000, 1);
         b[4000] ^= 1;
         WriteFile(file_, b);
         keep_time(file_);
       }},
      {"replaced by another file with the same content and time", [&] {
         const fs::path other = dir_ / "other.xls";
         WriteFile(other, Content(5000, 1));
         keep_time(other);
         ASSERT_TRUE(MoveFileExW(other.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING));
       }},
      {"deleted", [&] { fs::remove(file_); }},
      {"replaced by a folder", [&] {
         fs::remove(file_);
         fs::create_directory(file_);
       }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    // remove_all, because the previous case may have left a folder under the workbook's name.
    fs::remove_all(file_);
    WriteFile(file_, Content(5000, 1));
    written = FILETIME{0x12345678, 0x01D9ABCD};  // a fixed time with sub-second ticks
    keep_time(file_);
    const FileFingerprint original = ReadFileSnapshot(path_).fingerprint;
    ASSERT_FALSE(ChangedOnDisk(path_, original));
    e.edit();
    EXPECT_TRUE(ChangedOnDisk(path_, original));
  }
}

TEST_F(FileTest, ReadingWhatIsNotAWorkbookFileIsAnIoError) {
  const fs::path huge = dir_ / "huge.xls";
  WriteFile(huge, {});
  // One byte over the limit. resize_file extends the file without writing its data, and such a
  // read must fail with Io just as a missing file or a folder does.
  fs::resize_file(huge, kMaxWorkbookFileBytes + 1);
  for (const fs::path& p : {dir_ / "missing.xls", dir_, huge}) {
    try {
      ReadFileSnapshot(Utf8(p));
      ADD_FAILURE() << Utf8(p);
    } catch (const XlsError& e) {
      EXPECT_EQ(e.code(), XlsErrorCode::Io);
    }
  }
}

}  // namespace
}  // namespace velumin::xls
