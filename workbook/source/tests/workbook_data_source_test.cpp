// The factory's choice: the ODBC path when the driver named in the connection string is registered
// with the driver manager (here the SQLite ODBC driver under the Excel driver's name, in an
// odbcinst.ini of our own), the embedded engine otherwise.
#include "workbook/source/workbook_data_source.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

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
    std::ofstream(folder_->path() / "odbcinst.ini") << "[Microsoft Excel Driver (*.xls)]\nDriver=" << kDriverLibrary
                                                    << "\n";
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
  ASSERT_TRUE(ds->OpenWorkbook(Text("DBQ=") + Utf8ToText(Utf8Of(path)) + ";DRIVER={Velumin No Such Driver};ReadOnly=False"))
      << TextToUtf8(ds->LastError());
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::None);
  EXPECT_EQ(Count(*ds, 语句::全部计数), 9);
  EXPECT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "2")) << TextToUtf8(ds->LastError());
  EXPECT_EQ(Count(*ds, 语句::易忘词计数), 5);
  RecordSetHandle h = ds->Query(Text(语句::单词语句前缀) + "2");
  EXPECT_EQ(ds->ColumnNames(h).at(7), "易忘词库");

  // An unusable workbook on the embedded path is the workbook's fault, not the driver's.
  WriteFile(path, {'x'});
  EXPECT_FALSE(ds->OpenWorkbook(Text("DBQ=") + Utf8ToText(Utf8Of(path)) + ";DRIVER={Velumin No Such Driver}"));
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::Workbook);
  EXPECT_FALSE(ds->LastError().empty());
  EXPECT_EQ(ds->Query(语句::全部计数), 0);
  EXPECT_EQ(ds->ReadField(h, 1), FieldValue(Text()));
  EXPECT_FALSE(ds->Execute(Text(语句::加入易忘前缀) + "2"));
}

TEST_F(Factory, RegisteredDriverServesThroughOdbc) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows finds its drivers in the registry; the Linux build registers the SQLite driver";
#endif
  ASSERT_TRUE(fs::exists(kDriverLibrary)) << "the SQLite ODBC driver (package libsqliteodbc) is missing";
  const fs::path database = dir_.path() / "sheet.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Utf8Of(database).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table \"sheet1$\"(x real); insert into \"sheet1$\" values (1), (2), (3)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // The SQLite driver takes its file from Database=, not DBQ=.
  auto ds = MakeWorkbookDataSource();
  ASSERT_TRUE(ds->OpenWorkbook(Utf8ToText("Database=" + Utf8Of(database)) + ";DRIVER={Microsoft Excel Driver (*.xls)}"))
      << TextToUtf8(ds->LastError());
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::None);
  EXPECT_EQ(Str(ds->ReadField(ds->Query(语句::全部计数), 1)), "3");

  // A registered driver that cannot connect: the driver's failure, with no fallback to the engine.
  EXPECT_FALSE(ds->OpenWorkbook(Utf8ToText("Database=" + Utf8Of(dir_.path() / "no/such/folder.db")) +
                                ";DRIVER={Microsoft Excel Driver (*.xls)}"));
  EXPECT_EQ(ds->LastOpenFailure(), OpenFailure::Driver);
  EXPECT_FALSE(ds->LastError().empty());
  EXPECT_EQ(ds->Query(语句::全部计数), 0);
}

}  // namespace
}  // namespace velumin::testing
