// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The factory's choice: the ODBC path when the driver named in the connection string is registered
// with the driver manager (here the SQLite ODBC driver under the Excel driver's name, in an
// odbcinst.ini of our own), the embedded engine otherwise.
#include "workbook/source/workbook_data_source.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <fstream>

#include "app/startup_statements.h"
#include "core/encoding.h"
#include "drill/drill_statements.h"
#include "library/selection_statements.h"
#include "workbook/source/tests/file_fixture.h"
#include "workbook/source/tests/vocabulary.h"

namespace velumin::testing {
namespace {

namespace fs = std::filesystem;
constexpr char kDriverLibrary[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class Factory : public ::testing::Test {
 protected:
  // The driver manager reads ODBCSYSINI when it first needs odbcinst.ini: set before any ODBC call.
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    std::ofstream(folder_->path() / "odbcinst.ini")
        << "[Microsoft Excel Driver (*.xls)]\nDriver=" << kDriverLibrary << "\n";
#ifndef _WIN32
    setenv("ODBCSYSINI", folder_->path().c_str(), 1);
    unsetenv("ODBCINSTINI");
    setenv("HOME", folder_->path().c_str(), 1);
#endif
  }
  static void TearDownTestSuite() { delete folder_; }

  static TempDir* folder_;
  TempDir dir_;
};
TempDir* Factory::folder_ = nullptr;

TEST_F(Factory, UnregisteredDriverIsServedByTheEmbeddedEngine) {
  const fs::path path = dir_.path() / "book.xls";
  WriteFile(path, xls::WriteXls({ToWriterSheet(BuildRows(Shapes()[0].columns))}));
  auto ds = MakeWorkbookDataSource();
  ASSERT_TRUE(ds->OpenWorkbook(Text("DBQ=") + Utf8ToText(Utf8Of(path)) +
                               ";DRIVER={Velumin No Such Driver};ReadOnly=False"))
      << TextToUtf8(ds->LastError());
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::None);
  EXPECT_EQ(Count(*ds, 语句::全部计数), 9);
  EXPECT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "2")) << TextToUtf8(ds->LastError());
  EXPECT_EQ(Count(*ds, 语句::易忘词计数), 5);
  RecordSetHandle h = ds->Query(Text(语句::单词语句前缀) + "2");
  EXPECT_EQ(ds->ColumnNames(h).at(7), "易忘词库");

  // An unusable workbook on the embedded path is the workbook's fault, not the driver's.
  WriteFile(path, {'x'});
  EXPECT_FALSE(
      ds->OpenWorkbook(Text("DBQ=") + Utf8ToText(Utf8Of(path)) + ";DRIVER={Velumin No Such Driver}"));
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::Workbook);
  EXPECT_FALSE(ds->LastError().empty());
  EXPECT_EQ(ds->Query(语句::全部计数), 0);
  EXPECT_EQ(ds->ReadField(h, 1), FieldValue(Text()));
  EXPECT_FALSE(ds->Execute(Text(语句::加入易忘前缀) + "2"));
}

#ifdef _WIN32
// Wine's odbc32 hands every call to the host's unixODBC, which ctest points at an odbcinst.ini that
// registers the (host's) SQLite driver under the Excel driver's name. Elsewhere there is no such
// driver to test against.
bool OdbcUnderTest() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }
// The driver runs on the host: name its database relative to the folder both sides share.
fs::path DatabaseFolder(const TempDir&) { return {}; }
#else
bool OdbcUnderTest() { return true; }
fs::path DatabaseFolder(const TempDir& dir) { return dir.path(); }
#endif

TEST_F(Factory, RegisteredDriverServesThroughOdbc) {
  if (!OdbcUnderTest()) GTEST_SKIP() << "no SQLite driver registered under the Excel driver's name";
  ASSERT_TRUE(fs::exists(kDriverLibrary)) << "the SQLite ODBC driver (package libsqliteodbc) is missing";
  const fs::path database = DatabaseFolder(dir_) / "sheet.db";
  fs::remove(database);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Utf8Of(database).c_str(), &db), SQLITE_OK);
  // Texts beyond GBK and a Chinese column name cross the driver manager's text calls both ways.
  const char8_t* setup =
      u8"create table \"sheet1$\"(x real, 中文 text);"
      u8"insert into \"sheet1$\" values (1, '𠀋㋿'), (2, '樱'), (3, null)";
  ASSERT_EQ(sqlite3_exec(db, reinterpret_cast<const char*>(setup), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // The SQLite driver takes its file from Database=, not DBQ=.
  auto ds = MakeWorkbookDataSource();
  ASSERT_TRUE(ds->OpenWorkbook(Utf8ToText("Database=" + Utf8Of(database)) +
                               ";DRIVER={Microsoft Excel Driver (*.xls)}"))
      << TextToUtf8(ds->LastError());
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::None);
  EXPECT_EQ(Str(ds->ReadField(ds->Query(语句::全部计数), 1)), "3");
  const RecordSetHandle h = ds->Query("select 中文 from [sheet1$] where 中文 <> '樱' and x < 3");
  EXPECT_EQ(ds->ColumnNames(h), std::vector<Text>{"中文"});
  EXPECT_EQ(ds->ReadField(h, "中文"), FieldValue(Utf8ToText("\xF0\xA0\x80\x8B\xE3\x8B\xBF")));  // 𠀋㋿
  ds->CloseRecordSet(h);

  // A registered driver that cannot connect: the driver's failure, with no fallback to the engine.
  EXPECT_FALSE(ds->OpenWorkbook(Utf8ToText("Database=" + Utf8Of(DatabaseFolder(dir_) / "no/such/folder.db")) +
                                ";DRIVER={Microsoft Excel Driver (*.xls)}"));
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::Driver);
  EXPECT_FALSE(ds->LastError().empty());
  EXPECT_EQ(ds->Query(语句::全部计数), 0);
  fs::remove(database);
}

}  // namespace
}  // namespace velumin::testing
