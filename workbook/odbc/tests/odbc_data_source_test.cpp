// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The ODBC path against a real driver manager (unixODBC) and a real driver: the SQLite ODBC driver,
// registered under the Excel driver's name in an odbcinst.ini of our own, serving a SQLite file that
// holds the vocabulary sheet as the table "sheet1$".
#include "workbook/odbc/odbc_data_source.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/startup_statements.h"
#include "core/conversions.h"
#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "drill/drill_statements.h"
#include "library/selection_statements.h"

namespace velumin {
namespace {

namespace fs = std::filesystem;
using namespace velumin::语句;

constexpr char kDriverLibrary[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

struct Word {
  double serial, lesson;
  const char *kana, *japanese, *part, *chinese, *category, *flag;  // nullptr: empty cell
};

// Lessons on both sides of 24/25, both categories, an empty 日文 and 中文, a duplicate 序号 (58),
// and a flag " 1" that is not "1".
const Word kWords[] = {
    {1, 1, "がくせい", "学生", "名", "学生", "单词", nullptr},
    {2, 1, "せんせい", "先生", "名", "老师", "单词", "1"},
    {3, 2, "はじめまして", nullptr, "寒暄语", "初次见面", "短语", nullptr},
    {57, 24, "たべます", "食べます", "动1", "吃", "单词", " 1"},
    {58, 25, "のみます", "飲みます", "动1", nullptr, "单词", "1"},
    {58, 30, "いただきます", nullptr, "寒暄语", "我开动了", "短语", nullptr},
    {100, 48, "おだいじに", "お大事に", "寒暄语", "请保重", "短语", "1"},
};

class OdbcPath : public ::testing::Test {
 protected:
  // The driver manager reads ODBCSYSINI when it first needs odbcinst.ini: set it before any ODBC call.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/velumin-odbc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = new fs::path(pattern);
    std::ofstream(*folder_ / "odbcinst.ini") << "[Microsoft Excel Driver (*.xls)]\n"
                                                "Description=SQLite3 standing in for the Excel driver\n"
                                             << "Driver=" << kDriverLibrary << "\n";
    setenv("ODBCSYSINI", folder_->c_str(), 1);
    unsetenv("ODBCINSTINI");
    setenv("HOME", folder_->c_str(), 1);  // no user odbcinst file either
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
  }

  void SetUp() override {
    ASSERT_TRUE(fs::exists(kDriverLibrary)) << "the SQLite ODBC driver (package libsqliteodbc) is missing";
    database_ =
        *folder_ / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db");
    fs::remove(database_);
    MakeDatabase();
    source_ = MakeOdbcDataSource();
    ASSERT_TRUE(source_->OpenWorkbook(Utf8ToText("Database=" + database_.string()) +
                                      ";DRIVER={Microsoft Excel Driver (*.xls)}"))
        << TextToUtf8(source_->LastError());
    EXPECT_EQ(source_->LastOpenFailure(), OpenFailure::None);
  }

  void MakeDatabase() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    auto exec = [&](const Text& sql) {
      char* error = nullptr;
      ASSERT_EQ(sqlite3_exec(db, TextToUtf8(sql).c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    };
    exec(
        "create table \"sheet1$\" (序号 REAL, 所属课文 REAL, 假名 TEXT, 日文 TEXT, 词性 TEXT, 中文 TEXT, "
        "词语分类 TEXT, 易忘词库 TEXT)");
    // Appended, not "'" + ...: g++ 12 at -O3 warns falsely (-Wrestrict) in operator+(const char*, string&&)
    auto quoted = [](const char* s) { return s ? Text("'").append(s).append("'") : Text("NULL"); };
    for (const Word& w : kWords)
      exec("insert into \"sheet1$\" values (" + NumberToText(w.serial) + ", " + NumberToText(w.lesson) +
           ", " + quoted(w.kana) + ", " + quoted(w.japanese) + ", " + quoted(w.part) + ", " +
           quoted(w.chinese) + ", " + quoted(w.category) + ", " + quoted(w.flag) + ")");
    sqlite3_close(db);
  }

  std::optional<std::int32_t> Count(const Text& statement) {
    RecordSetHandle h = source_->Query(statement);
    EXPECT_NE(h, 0) << TextToUtf8(statement) << ": " << TextToUtf8(source_->LastError());
    auto n = ValueToInteger(source_->ReadField(h, 1));
    source_->CloseRecordSet(h);
    return n;
  }

  // Statement 7's way: 序号 by name, row after row, as many rows as asked for.
  std::vector<Text> Serials(const Text& statement, int rows) {
    RecordSetHandle h = source_->Query(statement);
    EXPECT_NE(h, 0) << TextToUtf8(source_->LastError());
    std::vector<Text> out;
    for (int i = 0; i < rows; ++i) {
      out.push_back(ValueToText(source_->ReadField(h, Text(列_序号))));
      source_->MoveNext(h);
    }
    source_->CloseRecordSet(h);
    return out;
  }

  std::vector<Text> WordFields(double serial) {
    RecordSetHandle h = source_->Query(Text(单词语句前缀) + NumberToText(serial));
    EXPECT_NE(h, 0) << TextToUtf8(source_->LastError());
    std::vector<Text> fields;
    for (int f = 1; f <= 8; ++f) fields.push_back(ValueToText(source_->ReadField(h, f)));
    source_->CloseRecordSet(h);
    return fields;
  }

  static fs::path* folder_;
  fs::path database_;
  std::unique_ptr<DataSource> source_;
};

fs::path* OdbcPath::folder_ = nullptr;

TEST_F(OdbcPath, DriverRegistrationComesFromTheDriverManager) {
  EXPECT_TRUE(OdbcDriverRegistered(驱动名));
  EXPECT_TRUE(OdbcDriverRegistered("microsoft excel driver (*.XLS)"));
  EXPECT_FALSE(OdbcDriverRegistered("Microsoft Excel Driver (*.xls, *.xlsx)"));
  EXPECT_FALSE(OdbcDriverRegistered(""));
  // Registered in /etc/odbcinst.ini by the package, but ODBCSYSINI points elsewhere.
  EXPECT_FALSE(OdbcDriverRegistered("SQLite3"));
}

TEST_F(OdbcPath, CountStatementsSelectTheRightRows) {
  const Text range1 = Text(课文范围计数前缀) + "1" + 课文范围计数中段 + "2";
  const Text range2 = Text(课文范围计数前缀) + "24" + 课文范围计数中段 + "30";
  const struct {
    Text statement;
    int expected;
  } cases[] = {
      {全部计数, 7},
      {全部课程计数, 7},
      {Text(全部课程计数) + 单词条件, 4},
      {Text(全部课程计数) + 短语条件, 3},
      {上册计数, 4},
      {Text(上册计数) + 单词条件, 3},
      {下册计数, 3},
      {Text(下册计数) + 短语条件, 2},
      {range1, 3},
      {range2, 3},
      {易忘词计数, 3},  // " 1" is not on the list
      {Text(易忘词计数) + 单词条件, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Count(c.statement), c.expected) << TextToUtf8(c.statement);
}

TEST_F(OdbcPath, RowStatementsGiveSerialsInSheetOrder) {
  auto rows = [](const char* count_statement, const Text& tail = Text()) {
    Text s = Text(count_statement) + tail;
    return s.replace(s.find("count(*)"), 8, 1, '*');  // a char: g++ 12 -O3 warns falsely (-Wrestrict) on "*"
  };
  EXPECT_EQ(Serials(rows(易忘词计数), 3), (std::vector<Text>{"2", "58", "100"}));
  EXPECT_EQ(Serials(rows(课文范围计数前缀, Text("24") + 课文范围计数中段 + "30"), 3),
            (std::vector<Text>{"57", "58", "58"}));
  EXPECT_EQ(Serials(rows(下册计数, 短语条件), 2), (std::vector<Text>{"58", "100"}));
}

TEST_F(OdbcPath, WordStatementReadsEightFieldsWithEmptyCellsAsEmptyText) {
  EXPECT_EQ(WordFields(57),
            (std::vector<Text>{"57", "24", "たべます", "食べます", "动1", "吃", "单词", " 1"}));
  EXPECT_EQ(WordFields(3),
            (std::vector<Text>{"3", "2", "はじめまして", "", "寒暄语", "初次见面", "短语", ""}));
  // The first of two rows with the same serial.
  EXPECT_EQ(WordFields(58), (std::vector<Text>{"58", "25", "のみます", "飲みます", "动1", "", "单词", "1"}));
}

TEST_F(OdbcPath, FieldValuesHaveTheColumnsTypes) {
  RecordSetHandle h = source_->Query(Text(单词语句前缀) + "58");
  ASSERT_NE(h, 0);
  EXPECT_EQ(source_->ColumnNames(h),
            (std::vector<Text>{"序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"}));
  EXPECT_EQ(source_->ColumnNames(h + 1), std::vector<Text>());
  FieldValue serial = source_->ReadField(h, 1);
  ASSERT_TRUE(std::holds_alternative<double>(serial));
  EXPECT_EQ(std::get<double>(serial), 58.0);
  EXPECT_EQ(source_->ReadField(h, 6), FieldValue(Text()));  // NULL in a text column
  EXPECT_EQ(source_->ReadField(h, Text("中文")), FieldValue(Text()));
  EXPECT_EQ(source_->ReadField(h, Text("假名")), FieldValue(Text("のみます")));
  // No such column, by number or by name: the empty text.
  EXPECT_EQ(source_->ReadField(h, 9), FieldValue(Text()));
  EXPECT_EQ(source_->ReadField(h, 0), FieldValue(Text()));
  EXPECT_EQ(source_->ReadField(h, Text("序号 ")), FieldValue(Text()));
  // Reading a field twice gives the same value.
  EXPECT_EQ(source_->ReadField(h, 1), serial);

  source_->MoveNext(h);  // the duplicate serial's second row
  EXPECT_EQ(source_->ReadField(h, 2), FieldValue(30.0));
  source_->MoveNext(h);  // past the last row: each column's empty value
  EXPECT_EQ(source_->ReadField(h, 1), FieldValue(0.0));
  EXPECT_EQ(source_->ReadField(h, 3), FieldValue(Text()));
  source_->MoveNext(h);  // and further moves do nothing
  EXPECT_EQ(source_->ReadField(h, Text(列_序号)), FieldValue(0.0));
  source_->CloseRecordSet(h);

  // A statement that matches nothing still gives a record set, past its end at once.
  h = source_->Query(Text(单词语句前缀) + "999");
  ASSERT_NE(h, 0);
  EXPECT_EQ(source_->ReadField(h, 1), FieldValue(0.0));
  EXPECT_EQ(source_->ReadField(h, 8), FieldValue(Text()));
  source_->CloseRecordSet(h);
}

TEST_F(OdbcPath, UpdatesSetAndClearTheFlagOnEveryRowOfTheSerial) {
  EXPECT_TRUE(source_->Execute(Text(加入易忘前缀) + "1")) << TextToUtf8(source_->LastError());
  EXPECT_EQ(source_->LastError(), "");
  EXPECT_EQ(WordFields(1)[7], "1");
  EXPECT_EQ(Count(易忘词计数), 4);

  EXPECT_TRUE(source_->Execute(Text(删除易忘前缀) + "2"));
  EXPECT_EQ(WordFields(2)[7], "");
  EXPECT_EQ(Count(易忘词计数), 3);

  // Both rows of serial 58 change.
  EXPECT_TRUE(source_->Execute(Text(加入易忘前缀) + "58"));
  EXPECT_EQ(source_->RowsChanged(), 2);
  EXPECT_EQ(Serials(Text("select * from [sheet1$] where 易忘词库 = '1' and 序号 = 58"), 2),
            (std::vector<Text>{"58", "58"}));

  // No row of that serial: still a success, and nothing changes.
  EXPECT_TRUE(source_->Execute(Text(删除易忘前缀) + "999"));
  EXPECT_EQ(source_->RowsChanged(), 0);
  EXPECT_EQ(Count(易忘词计数), 4);

  // A text longer than one read of the driver comes back whole, also across a multibyte character.
  Text long_text;
  for (int i = 0; i < 3000; ++i) long_text += "词";
  ASSERT_TRUE(source_->Execute("update [sheet1$] set 词性 = '" + long_text + "' where 序号 = 100"));
  EXPECT_EQ(WordFields(100)[4], long_text);
}

TEST_F(OdbcPath, RejectedStatementsReportWhy) {
  EXPECT_EQ(source_->Query("select * from [nosuch$]"), 0);
  EXPECT_NE(TextToUtf8(source_->LastError()).find("no such table"), std::string::npos)
      << TextToUtf8(source_->LastError());
  EXPECT_EQ(source_->Query(Text(课文范围计数前缀) + 课文范围计数中段 + "2"), 0);  // an empty lesson box
  EXPECT_NE(source_->LastError(), "");
  EXPECT_FALSE(source_->Execute("update [sheet1$] set 没有的列 = 1 where 序号 = 1"));
  EXPECT_NE(source_->LastError().find("[HY000]"), std::string::npos) << TextToUtf8(source_->LastError());
  EXPECT_EQ(source_->Query(""), 0);
  EXPECT_FALSE(source_->Execute(""));
  // A success clears the error.
  EXPECT_EQ(Count(全部计数), 7);
  EXPECT_EQ(source_->LastError(), "");
}

TEST_F(OdbcPath, CloseRecordSetZeroReleasesEverythingAndUnknownHandlesAreIgnored) {
  RecordSetHandle a = source_->Query(Text(单词语句前缀) + "1");
  RecordSetHandle b = source_->Query(Text(单词语句前缀) + "2");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  source_->CloseRecordSet(b + 100);
  source_->MoveNext(b + 100);
  EXPECT_EQ(source_->ReadField(b + 100, 1), FieldValue(Text()));
  EXPECT_EQ(source_->ReadField(a, 1), FieldValue(1.0));
  EXPECT_EQ(source_->ReadField(b, 1), FieldValue(2.0));
  source_->CloseRecordSet(0);
  EXPECT_EQ(source_->ReadField(a, 1), FieldValue(Text()));
  EXPECT_EQ(source_->ReadField(b, 3), FieldValue(Text()));
  source_->CloseRecordSet(a);  // already released: ignored
}

TEST_F(OdbcPath, ConnectionFailureIsTheDriversAndLeavesNoConnection) {
  for (const Text& connection :
       {Text("DBQ=/nowhere/a.xls;DRIVER={No Such Driver};ReadOnly=False"),
        Text("DRIVER={Microsoft Excel Driver (*.xls)};Database=/nowhere/at/all/a.db")}) {
    auto source = MakeOdbcDataSource();
    EXPECT_FALSE(source->OpenWorkbook(connection)) << TextToUtf8(connection);
    EXPECT_EQ(source->LastOpenFailure(), OpenFailure::Driver);
    EXPECT_NE(source->LastError().find("["), std::string::npos) << TextToUtf8(source->LastError());
    EXPECT_EQ(source->Query(全部计数), 0);
    EXPECT_FALSE(source->Execute(Text(加入易忘前缀) + "1"));
    EXPECT_EQ(source->ReadField(1, 1), FieldValue(Text()));
  }
  // A failed reopen drops the connection that was open.
  EXPECT_FALSE(source_->OpenWorkbook("DRIVER={No Such Driver}"));
  EXPECT_EQ(source_->Query(全部计数), 0);
}

}  // namespace
}  // namespace velumin
