// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The drill on the ODBC path (the SQLite ODBC driver registered under the Excel driver's name): the
// marks reach the driver as the serial, never as the text of a cell, whatever the first column holds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/control_names.h"
#include "core/encoding.h"
#include "drill/drill_building.h"
#include "drill/forgotten_marking.h"
#include "drill/navigation.h"
#include "library/selection.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/temp_dir.h"
#include "workbook/source/workbook_data_source.h"

namespace velumin {
namespace {

namespace fs = std::filesystem;
using namespace velumin::控件;

constexpr char kDriverLibrary[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The serials whose 易忘词库 reads "1", straight from the database.
std::vector<int> FlaggedSerials(const fs::path& database) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = U8(u8"select 序号 from \"sheet1$\" where 易忘词库 = '1' order by rowid");
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  std::vector<int> serials;
  while (sqlite3_step(stmt) == SQLITE_ROW) serials.push_back(sqlite3_column_int(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return serials;
}

TEST(OdbcDrill, SqlTextInTheFirstColumnNeverReachesTheDriver) {
  ASSERT_TRUE(fs::exists(kDriverLibrary)) << "the SQLite ODBC driver (package libsqliteodbc) is missing";
  const velumin::testing::TempDir temp("odbc-drill");
  const fs::path& folder = temp.path();
  // The driver manager reads odbcinst.ini once, on first use: this process has no other ODBC test.
  std::ofstream(folder / "odbcinst.ini")
      << "[Microsoft Excel Driver (*.xls)]\nDriver=" << kDriverLibrary << "\n";
  setenv("ODBCSYSINI", folder.c_str(), 1);
  unsetenv("ODBCINSTINI");
  setenv("HOME", folder.c_str(), 1);

  const fs::path database = folder / "sheet.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  std::string setup =
      U8(u8"create table \"sheet1$\"(备注 text, 序号 real, 所属课文 real, 假名 text, 日文 text, "
         u8"词性 text, 中文 text, 词语分类 text, 易忘词库 text);");
  for (int serial = 1; serial <= 8; ++serial) {
    setup += U8(u8"insert into \"sheet1$\" values ('0 or 1=1', ") + std::to_string(serial) +
             U8(u8", 1, 'かな', '仮名', '名', '中文', '单词', null);");
  }
  ASSERT_EQ(sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  testing::FakeControls 控件;
  testing::RecordingMessageBoxes 消息框;
  程序状态 状态;
  std::unique_ptr<DataSource> 数据源 = MakeWorkbookDataSource();
  处理环境 环境{状态, 控件, *数据源, 消息框};
  ASSERT_TRUE(数据源->OpenWorkbook(Utf8ToText("Database=" + database.string()) +
                                   ";DRIVER={Microsoft Excel Driver (*.xls)}"))
      << TextToUtf8(数据源->LastError());
  控件.select(单选框_显示假名);
  选词库(环境);
  ASSERT_TRUE(消息框.boxes.empty()) << TextToUtf8(消息框.boxes[0].text);
  背默(环境);
  ASSERT_EQ(状态.背默词表.size(), 8u);
  ASSERT_EQ(状态.背默词表[0][0], "0 or 1=1");
  下一个(环境);
  下一个(环境);

  加入易忘词库(环境);
  EXPECT_EQ(状态.SQL语句, "update [sheet1$] set 易忘词库 = 1 where 序号 = 3");
  EXPECT_EQ(控件.text(标签_易忘词), "已加入易忘词库");
  EXPECT_EQ(FlaggedSerials(database), std::vector<int>{3});
  删除易忘词库(环境);
  EXPECT_EQ(控件.text(标签_易忘词), "已从易忘词库删除");
  EXPECT_TRUE(FlaggedSerials(database).empty());

  // Another program renumbers the word on screen: the update runs and matches no row. That is told,
  // and neither the screen nor the drill claims a mark the sheet does not have.
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, U8(u8"update \"sheet1$\" set 序号 = 103 where 序号 = 3").c_str(), nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  控件.setText(标签_易忘词, "");
  加入易忘词库(环境);
  EXPECT_EQ(数据源->RowsChanged(), 0);
  ASSERT_EQ(消息框.boxes.size(), 1u);
  EXPECT_EQ(TextToUtf8(消息框.boxes[0].text),
            U8(u8"未能加入易忘词库：该词（序号 3）已不在词汇表中，可能已被其他程序改动或删除，工作簿未改动。"
               u8"请重新选词库后再背默。"));
  EXPECT_EQ(控件.text(标签_易忘词), "");
  EXPECT_EQ(状态.背默词表[2][7], "");
  EXPECT_TRUE(FlaggedSerials(database).empty());

  数据源.reset();
}

}  // namespace
}  // namespace velumin
