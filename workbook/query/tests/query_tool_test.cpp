#include "workbook/query/query_tool.h"

#include <gtest/gtest.h>

#include "core/encoding.h"

namespace velumin::query {
namespace {

TEST(CountStatementForUpdate, KeepsTheTableAndTheWhereClause) {
  const struct {
    const char* update;
    const char* count;
  } cases[] = {
      {"update [sheet1$] set 易忘词库 = 1 where 序号 = 12", "select count(*) from [sheet1$] where 序号 = 12"},
      {"  UPDATE [Sheet1$]\nSET 易忘词库 = '' WHERE 序号 = 3 ; ", "select count(*) from [Sheet1$] where 序号 = 3"},
      {"update [sheet1$] set 易忘词库 = 1", "select count(*) from [sheet1$]"},
      // "where" inside a text, a bracketed name or parentheses is not the clause.
      {"update [sheet1$] set 中文 = 'where' where 序号 = 1", "select count(*) from [sheet1$] where 序号 = 1"},
      {"update [sheet1$] set [a where b] = (select 1 where 1) where x = 2",
       "select count(*) from [sheet1$] where x = 2"},
      {"update `sheet1$` set 假名=1 where(序号=5)", "select count(*) from `sheet1$` where (序号=5)"},
      {"update [sheet1$] set somewhere = 1", "select count(*) from [sheet1$]"},
      // Not an update of that shape: no count.
      {"select * from [sheet1$]", ""},
      {"update [sheet1$ set x = 1", ""},
      {"update [sheet1$] x = 1", ""},
      {"update [sheet1$] set 中文 = 'open where 1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CountStatementForUpdate(c.update), c.count) << c.update;
}

TEST(ConnectionStringFor, IsTheWindowsConnectionString) {
  EXPECT_EQ(TextToUtf8(ConnectionStringFor(Utf8ToText("/home/学生/新标准日本语初级词汇表.xls"))),
            "DBQ=/home/学生/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False");
}

}  // namespace
}  // namespace velumin::query
