// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/query/query_tool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <sstream>

#include "core/encoding.h"
#include "testing/temp_dir.h"
#include "workbook/file/whole_file.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::query {
namespace {

namespace fs = std::filesystem;

// An update prints how many rows it changed, as the data source counts them: every row its condition
// matches, whatever "where" stands in a text, a bracketed name or parentheses.
TEST(StatementCommand, AnUpdatePrintsTheRowsItChanged) {
  // The folder lives as long as `temp`, and `folder` refers into it, so both the book and the ODBC
  // configuration path stay valid for the whole test.
  const velumin::testing::TempDir temp("query-tool");
  const fs::path& folder = temp.path();
  // No ODBC driver of the Excel driver's name: the engine serves.
#ifdef _WIN32
  _putenv_s("ODBCSYSINI", folder.string().c_str());
#else
  // The third argument 1 overwrites any ODBCSYSINI already in the environment, so a setting on the
  // test machine cannot bring a driver in; `_putenv_s` does the same on Windows.
  setenv("ODBCSYSINI", folder.c_str(), 1);
#endif
  // The book holds a header row and five data rows with 序号 1 to 5; the last three columns start
  // empty, and two header names hold "where" to see that an update is not split inside a column
  // name.
  const fs::path book = folder / "book.xls";
  xls::WriterSheet sheet;
  sheet.rows.push_back({"序号", "中文", "假名", "易忘词库", "a where b", "somewhere"});
  for (int i = 1; i <= 5; ++i)
    sheet.rows.push_back({double(i), "词" + std::to_string(i), "かな", {}, {}, {}});
  xls::WriteNewFile(book, xls::WriteXls({sheet}));

  // One case per statement: the text, the exit status it must give, and exactly what it must print
  // on standard output.
  const struct {
    const char* update;
    int status;
    const char* out;
  } cases[] = {
      {"update [sheet1$] set 易忘词库 = 1 where 序号 = 3", 0, "1\n"},
      {"  UPDATE [Sheet1$]\nSET 易忘词库 = '' WHERE 序号 = 3 ; ", 0, "1\n"},
      {"update [sheet1$] set 易忘词库 = 1", 0, "5\n"},
      {"update [sheet1$] set 中文 = 'where' where 序号 = 1", 0, "1\n"},
      {"update [sheet1$] set [a where b] = (select 1 where 1) where 序号 = 2", 0, "1\n"},
      {"update `sheet1$` set 假名=1 where(序号=5)", 0, "1\n"},
      {"update [sheet1$] set somewhere = 1 where 序号 > 3", 0, "2\n"},
      {"update [sheet1$] set 易忘词库 = '' where 序号 = 999", 0, "0\n"},
      // Not an update the engine runs: refused, nothing printed.
      {"update [sheet1$ set x = 1", 1, ""},
      {"update [sheet1$] x = 1", 1, ""},
      {"update [sheet1$] set 中文 = 'open where 1", 1, ""},
  };
  // Every case works on the same book in order, so each sees what earlier cases wrote; the counts
  // follow the condition: no condition matches all 5 rows, "序号 > 3" matches rows 4 and 5 for 2,
  // and 999 matches none for 0 with status still 0.
  for (const auto& c : cases) {
    std::ostringstream out, err;
    // Standard error goes into the failure message so a refused statement shows why.
    EXPECT_EQ(query::Run({book.string(), c.update}, Language::English, out, err), c.status)
        << c.update << err.str();
    EXPECT_EQ(out.str(), c.out) << c.update;
  }
}

// What the system says goes out in Chinese on every system, and the engine's English detail not at
// all.
TEST(Messages, SystemErrorsInChinese) {
  // A random folder name is tried until `create_directory` returns true; it returns false when the
  // name already exists.
  std::random_device random;
  fs::path folder;
  do folder = fs::temp_directory_path() / ("query-messages-" + std::to_string(random()));
  while (!fs::create_directory(folder));
  const std::string csv = (folder / "words.csv").string();
  // A one-column CSV: header "a" and one row holding 1.
  xls::WriteWholeFile(folder / "words.csv", std::vector<std::uint8_t>{'a', '\n', '1', '\n'});
  // `nowhere` sits in a folder that is never created, so writing it fails; `missing` is never
  // written at all.
  const std::string nowhere = (folder / "no-such-folder" / "new.xls").string();
  const std::string missing = (folder / "missing.xls").string();
  // Only the start and end of standard error are fixed, because what lies between comes from the
  // system and differs from one system to another.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err_start, err_end;
  } cases[] = {
      {{"--from-csv", csv, nowhere}, 1, "", "无法写入 " + nowhere + "：", "不存在。\n"},
      {{"--check", missing}, 2, "无法读取工作簿：文件不存在：" + missing + "\n", "", ""},
      {{missing}, 2, "", "无法读取 " + missing + "：文件不存在：" + missing + "\n", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(query::Run(c.args, Language::Chinese, out, err), c.status) << c.args[0];
    EXPECT_EQ(out.str(), c.out) << c.args[0];
    EXPECT_TRUE(err.str().starts_with(c.err_start) && err.str().ends_with(c.err_end)) << err.str();
    // The paths are cut out first because temporary paths hold Latin letters; whatever remains
    // must hold no Latin letter, so no English text reached either stream.
    std::string rest = out.str() + err.str();
    for (const std::string& path : {nowhere, missing}) {
      // The search starts again from the beginning after each erase, and each pass removes one
      // occurrence, so the loop ends.
      for (auto at = rest.find(path); at != std::string::npos; at = rest.find(path))
        rest.erase(at, path.size());
    }
    // The cast to unsigned char keeps the bytes of Chinese text, which are above 0x7F, in the
    // range `isalpha` accepts.
    EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                            [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); }),
              0)
        << rest;
  }
  // The folder is removed only here, after every case has run; EXPECT failures do not stop the
  // test before this line.
  fs::remove_all(folder);
}

// The path goes in as Text and comes back as UTF-8, so the Chinese folder and file names test the
// encoding round trip; DBQ is left unquoted, which `ConnectionString::Parse` keeps whole.
TEST(ConnectionStringFor, IsTheWindowsConnectionString) {
  EXPECT_EQ(
      TextToUtf8(ConnectionStringFor(Utf8ToText("/home/学生/新标准日本语初级词汇表.xls"))),
      "DBQ=/home/学生/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False");
}

}  // namespace
}  // namespace velumin::query
