// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The statements the program sends, answered by the sheet table over sheets built in memory.
#include "workbook/source/sheet_table.h"

#include <gtest/gtest.h>

#include "app/startup_statements.h"
#include "core/conversions.h"
#include "drill/drill_statements.h"
#include "library/selection_statements.h"
#include "workbook/source/tests/sheet_fixture.h"
#include "workbook/source/tests/vocabulary.h"

namespace velumin {
namespace {

using testing::Formula;
using testing::MemoryWorkbook;
using testing::OpenRows;
using testing::TestCell;
using testing::TestRows;

using testing::Count;
using testing::Str;

const Text kCount = 语句::全部计数;

// What an update hands to the save: only the cells whose value changed, typed by their column.
TEST(Updates, FlagUpdatesWriteOnlyChangedCellsAsText) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows(testing::BuildRows(testing::Shapes()[1].columns), &book);
  ASSERT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "7"));
  EXPECT_EQ(ds->RowsChanged(), 2);
  // The first row of 7 already held "1": only the second changes, to a text cell "1".
  ASSERT_EQ(book->writes.size(), 1u);
  ASSERT_EQ(book->writes[0].size(), 1u);
  EXPECT_EQ(book->writes[0][0].row, 8);
  EXPECT_EQ(book->writes[0][0].col, 7);
  EXPECT_EQ(book->writes[0][0].kind, xls::CellEdit::Kind::Text);
  EXPECT_EQ(book->writes[0][0].text, "1");

  ASSERT_TRUE(ds->Execute(Text(语句::删除易忘前缀) + "7"));
  ASSERT_EQ(book->writes.size(), 2u);
  ASSERT_EQ(book->writes[1].size(), 2u);
  EXPECT_EQ(book->writes[1][0].row, 7);
  EXPECT_EQ(book->writes[1][0].kind, xls::CellEdit::Kind::Clear);
  EXPECT_EQ(book->writes[1][1].row, 8);
  EXPECT_EQ(book->writes[1][1].kind, xls::CellEdit::Kind::Clear);
  EXPECT_EQ(Count(*ds, "select count(*) from [sheet1$] where 易忘词库 is null"), 4);

  // A flag the row already holds, or a serial with no row: nothing to write.
  EXPECT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "1"));
  EXPECT_TRUE(ds->Execute(Text(语句::删除易忘前缀) + "12345"));
  EXPECT_EQ(ds->RowsChanged(), 0);
  EXPECT_EQ(book->writes.size(), 2u);
}

// --- Record sets ---------------------------------------------------------------------------------

TEST(RecordSets, HandlesFieldsAndTheEnd) {
  auto ds = OpenRows({{Text("序号"), Text("名")}, {1.0, Text("a")}, {2.0, std::monostate{}}});
  RecordSetHandle a = ds->Query("select * from [sheet1$]");
  RecordSetHandle b = ds->Query("select 名, 序号 as 号 from [sheet1$] where 序号 = 2");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  // Field numbers from 1, names byte for byte (an alias names its column; no case folding).
  EXPECT_EQ(ds->ReadField(a, 1), FieldValue(1.0));
  EXPECT_EQ(ds->ReadField(a, Text("名")), FieldValue(Text("a")));
  EXPECT_EQ(ds->ReadField(b, Text("号")), FieldValue(2.0));
  EXPECT_EQ(ds->ReadField(b, 1), FieldValue(Text("")));  // an empty text cell
  EXPECT_EQ(ds->ReadField(a, 0), FieldValue(Text()));
  EXPECT_EQ(ds->ReadField(a, 3), FieldValue(Text()));
  EXPECT_EQ(ds->ReadField(a, Text("没有")), FieldValue(Text()));
  EXPECT_EQ(ds->ReadField(a, Text("序号 ")), FieldValue(Text()));
  // Past the last row: each column's empty value; MoveNext there does nothing.
  ds->MoveNext(a);
  ds->MoveNext(a);
  ds->MoveNext(a);
  EXPECT_EQ(ds->ReadField(a, 1), FieldValue(0.0));
  EXPECT_EQ(ds->ReadField(a, 2), FieldValue(Text()));
  // No such record set: the empty text; unknown handles are ignored.
  EXPECT_EQ(ds->ReadField(999, 1), FieldValue(Text()));
  ds->MoveNext(999);
  ds->CloseRecordSet(999);
  ds->CloseRecordSet(a);
  EXPECT_EQ(ds->ReadField(a, 1), FieldValue(Text()));
  EXPECT_EQ(ds->ReadField(b, Text("号")), FieldValue(2.0));
  // 0 releases whatever is still open.
  ds->CloseRecordSet(0);
  EXPECT_EQ(ds->ReadField(b, Text("号")), FieldValue(Text()));
}

TEST(RecordSets, CountIsA32BitIntegerAndEmptySelectsStartPastTheEnd) {
  auto ds = OpenRows({{Text("序号")}, {1.0}});
  RecordSetHandle h = ds->Query("select count(*) from [sheet1$] where 序号 > 5");
  EXPECT_EQ(ds->ReadField(h, 1), FieldValue(std::int32_t{0}));
  h = ds->Query("select * from [sheet1$] where 序号 > 5");
  ASSERT_NE(h, 0);  // a select with no rows is still a record set
  EXPECT_EQ(ds->ReadField(h, 1), FieldValue(0.0));
}

TEST(RecordSets, RowsDoNotChangeWhileTheRecordSetIsOpen) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows({{Text("序号"), Text("易忘词库")}, {1.0, std::monostate{}}}, &book);
  RecordSetHandle h = ds->Query("select * from [sheet1$]");
  ASSERT_TRUE(ds->Execute("update [sheet1$] set 易忘词库 = 1 where 序号 = 1"));
  EXPECT_EQ(ds->ReadField(h, 2), FieldValue(Text()));
  RecordSetHandle fresh = ds->Query("select * from [sheet1$]");
  EXPECT_EQ(ds->ReadField(fresh, 2), FieldValue(Text("1")));
}

// Loading goes many rows per statement: every row lands in its place, whatever batch it fell in.
TEST(RecordSets, ManyRowsLoadInSheetOrder) {
  TestRows rows = {{Text("序号"), Text("名")}};
  for (int i = 0; i < 237; ++i) {
    // Numbers in the text column (texts made while loading), blanks and a blank row now and then.
    if (i % 41 == 40) {
      rows.emplace_back();
    } else if (i % 3 == 0) {
      rows.push_back({double(i), double(i * 10)});
    } else {
      rows.push_back(
          {double(i), i % 7 ? TestCell(Text("词" + std::to_string(i))) : TestCell(std::monostate{})});
    }
  }
  auto ds = OpenRows(rows);
  EXPECT_EQ(Count(*ds, kCount), 237);
  RecordSetHandle h = ds->Query("select * from [sheet1$]");
  for (int i = 0; i < 237; ++i, ds->MoveNext(h)) {
    SCOPED_TRACE(i);
    const Text name = i % 41 == 40 ? Text()
                      : i % 3 == 0 ? std::to_string(i * 10)
                      : i % 7      ? "词" + std::to_string(i)
                                   : Text();
    EXPECT_EQ(ds->ReadField(h, 1), FieldValue(i % 41 == 40 ? 0.0 : double(i)));
    EXPECT_EQ(ds->ReadField(h, 2), FieldValue(name));
  }
}

TEST(RecordSets, EmptySheetCountsZero) {
  auto ds = OpenRows({});
  EXPECT_EQ(Count(*ds, kCount), 0);
  auto header_only = OpenRows({{Text("序号"), Text("易忘词库")}});
  EXPECT_EQ(Count(*header_only, kCount), 0);
}

TEST(RecordSets, BlankRowsInsideTheTableCount) {
  auto ds = OpenRows({{Text("序号")}, {1.0}, {}, {}, {4.0}, {Text("")}});
  EXPECT_EQ(Count(*ds, kCount), 4);
}

TEST(RecordSets, NoConnection) {
  auto book = std::make_shared<MemoryWorkbook>();
  testing::MemoryDataSource ds(book);  // never opened
  EXPECT_EQ(ds.Query(kCount), 0);
  EXPECT_FALSE(ds.LastError().empty());
  EXPECT_EQ(ds.ReadField(1, 1), FieldValue(Text()));
  EXPECT_FALSE(ds.Execute(Text(语句::加入易忘前缀) + "1"));
  ds.CloseRecordSet(0);
}

// --- Sheet order ---------------------------------------------------------------------------------

TEST(SheetOrder, RowsComeInSheetOrderWhateverTheCondition) {
  // Serials run backwards and repeat, so any order by serial would differ from sheet order.
  TestRows rows = {{Text("序号"), Text("名")}};
  const double serials[] = {50, 40, 30, 40, 10, 30, 20, 50};
  for (int i = 0; i < 8; ++i) rows.push_back({serials[i], Text("r").append(std::to_string(i))});
  auto ds = OpenRows(rows);
  auto names = [&](const Text& statement) {
    std::vector<Text> out;
    RecordSetHandle h = ds->Query(statement);
    EXPECT_NE(h, 0) << ds->LastError();
    for (int i = 0; i < 8; ++i, ds->MoveNext(h)) {
      Text v = Str(ds->ReadField(h, Text("名")));
      if (!v.empty()) out.push_back(v);
    }
    ds->CloseRecordSet(h);
    return out;
  };
  using V = std::vector<Text>;
  EXPECT_EQ(names("select * from [sheet1$] where 序号 = 40"), (V{"r1", "r3"}));
  EXPECT_EQ(names("select * from [sheet1$] where 序号 > 25"), (V{"r0", "r1", "r2", "r3", "r5", "r7"}));
  EXPECT_EQ(names("select * from [sheet1$] where 序号 in (50, 10)"), (V{"r0", "r4", "r7"}));
  EXPECT_EQ(names("select * from [sheet1$] where 序号 = 20 or 序号 = 50"), (V{"r0", "r6", "r7"}));
  EXPECT_EQ(names("select * from [sheet1$] where 序号 between 20 and 40"), (V{"r1", "r2", "r3", "r5", "r6"}));
  // After updates the lookup by serial still follows the sheet.
  ASSERT_TRUE(ds->Execute("update [sheet1$] set 序号 = 40 where 名 = 'r7'"));
  EXPECT_EQ(names("select * from [sheet1$] where 序号 = 40"), (V{"r1", "r3", "r7"}));
  EXPECT_EQ(names("select * from [sheet1$] where 序号 = 50"), (V{"r0"}));
}

// The serial lookup answers exactly what SQLite answers for the same condition.
TEST(SheetOrder, SerialLookupAgreesWithTheGeneralPath) {
  auto ds = OpenRows({{Text("序号"), Text("名")},
                      {3.0, Text("a")},
                      {Text(" 3 "), Text("b")},  // mended to 3
                      {Text("3x"), Text("c")},   // not a number: empty
                      {-2.0, Text("d")},
                      {0.0, Text("e")},
                      {std::monostate{}, Text("f")},
                      {3.5, Text("g")}});
  for (const char* literal : {"3", "-2", "0", "4", "-0", "000003", "99999999999999"}) {
    SCOPED_TRACE(literal);
    auto rows = [&](const Text& statement) {
      std::vector<Text> out;
      RecordSetHandle h = ds->Query(statement);
      EXPECT_NE(h, 0) << ds->LastError();
      for (int i = 0; i < 7; ++i, ds->MoveNext(h)) out.push_back(Str(ds->ReadField(h, 2)));
      ds->CloseRecordSet(h);
      return out;
    };
    // The parenthesised form is not the lookup's shape, so SQLite answers it.
    EXPECT_EQ(rows(Text("select * from [sheet1$] where 序号 = ") + literal),
              rows(Text("select * from [sheet1$] where (序号 = ") + literal + ")"));
  }
  EXPECT_EQ(Count(*ds, "select count(*) from [sheet1$] where 序号 = 3"), 2);
}

// An update that names its rows by a whole number changes exactly what the general path changes:
// the parenthesised form is not the keyed shape, so SQLite scans for it.
TEST(Updates, KeyedUpdatesChangeWhatTheGeneralPathChanges) {
  const TestRows rows = {{Text("序号"), Text("名"), Text("易忘词库")},
                         {3.0, Text("a"), std::monostate{}},
                         {Text(" 3 "), Text("b"), std::monostate{}},  // mended to 3
                         {Text("3x"), Text("c"), std::monostate{}},   // not a number: empty
                         {-2.0, Text("d"), Text("1")},
                         {0.0, Text("e"), std::monostate{}},
                         {std::monostate{}, Text("f"), std::monostate{}},
                         {3.5, Text("g"), std::monostate{}}};
  std::shared_ptr<MemoryWorkbook> keyed_book, general_book;
  auto keyed = OpenRows(rows, &keyed_book);
  auto general = OpenRows(rows, &general_book);
  const struct {
    const char* set;
    const char* key;
  } cases[] = {
      {"易忘词库 = '1'", "3"},
      {"易忘词库 = ''", "-2"},
      {"名 = 'x where 序号 = 0', 易忘词库 = '1'", "0"},  // a condition inside a literal
      {"易忘词库 = null", "-0"},
      {"名 = 'it''s'", "4"},  // no row
      {"序号 = 9", "3"},      // the key itself changes: the index is built again
      {"易忘词库 = '1'", "9"},
      {"名 = 'y'", "000009"},
  };
  for (const auto& c : cases) {
    const std::string set = c.set, key = c.key;
    SCOPED_TRACE(set + " / " + key);
    ASSERT_TRUE(keyed->Execute(Text("update [sheet1$] set " + set + " where 序号 = " + key)))
        << keyed->LastError();
    ASSERT_TRUE(general->Execute(Text("update [sheet1$] set " + set + " where (序号 = " + key + ")")))
        << general->LastError();
    EXPECT_EQ(keyed->RowsChanged(), general->RowsChanged());
    ASSERT_EQ(keyed_book->writes.size(), general_book->writes.size());
    if (keyed_book->writes.empty()) continue;
    const auto& a = keyed_book->writes.back();
    const auto& b = general_book->writes.back();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].row, b[i].row);
      EXPECT_EQ(a[i].col, b[i].col);
      EXPECT_EQ(a[i].kind, b[i].kind);
      EXPECT_EQ(a[i].text, b[i].text);
      EXPECT_EQ(a[i].number, b[i].number);
    }
  }
  EXPECT_EQ(Count(*keyed, "select count(*) from [sheet1$] where 序号 = 9 and 名 = 'y'"), 2);
}

// --- What statements may do ----------------------------------------------------------------------

TEST(Rejected, StatementsOutsideTheSheet) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows({{Text("序号"), Text("易忘词库")}, {1.0, Text("1")}}, &book);
  struct Case {
    const char* statement;
    const char* error_part;
  } queries[] = {
      {"", "语句为空"},
      {"  ;  -- nothing", "语句为空"},
      {"attach database '/tmp/x.db' as x", "不允许"},
      {"pragma table_info([sheet1$])", "不允许"},
      {"select * from pragma_table_info('sheet1$')", "不允许"},
      {"select * from sqlite_master", "不允许"},
      {"select load_extension('/tmp/x.so')", "不允许"},
      {"select * from [sheet1$]; drop table [sheet1$]", "一条语句"},
      {"select * from [sheet1$]; select 1", "一条语句"},
      {"select * from [sheet2$]", "sheet2$"},
      {"select 没有这列 from [sheet1$]", "工作表中没有名为“没有这列”的列"},
      {"selec * from [sheet1$]", "语句有误"},
      {"update [sheet1$] set 易忘词库 = 1", "select"},
      {"select * from [sheet1$] where 序号 = 没有", "工作表中没有名为“没有”的列"},
  };
  for (const Case& c : queries) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(ds->Query(c.statement), 0);
    EXPECT_NE(ds->LastError().find(c.error_part), Text::npos) << ds->LastError();
  }
  const Case updates[] = {
      {"drop table [sheet1$]", "不允许"},
      {"delete from [sheet1$]", "不允许"},
      {"insert into [sheet1$] values (2, '1')", "不允许"},
      {"create table t(x)", "不允许"},
      {"alter table [sheet1$] add column x", "不允许"},
      {"update [sheet1$] set rowid = 9", "不允许"},
      {"begin", "不允许"},
      {"update [sheet1$] set 易忘词库 = 1; delete from [sheet1$]", "一条语句"},
      {"select * from [sheet1$]", "update"},
      {"update [sheet1$] set 易忘词库 = load_extension('/tmp/x.so')", "不允许"},
      {"update [sheet1$] set 易忘词库 = readfile('/etc/passwd')", "readfile"},  // not even built in
      {"update [sheet1$] set 没有 = 1", "工作表中没有名为“没有”的列"},
  };
  for (const Case& c : updates) {
    SCOPED_TRACE(c.statement);
    EXPECT_FALSE(ds->Execute(c.statement));
    EXPECT_NE(ds->LastError().find(c.error_part), Text::npos) << ds->LastError();
  }
  EXPECT_TRUE(book->writes.empty());
  EXPECT_EQ(Count(*ds, kCount), 1);
  EXPECT_TRUE(ds->LastError().empty());
}

// A statement of few but slow steps (each randomblob fills 16 MB) is stopped by the guard's deadline
// long before it would end (3,600 blobs, tens of seconds), the sheet as it was. The blob's size names
// both rows, so that SQLite cannot hoist it out of the inner loop and the statement is slow on any
// machine.
TEST(Rejected, SlowStatementsAreStoppedAndChangeNothing) {
  TestRows rows = {{Text("序号"), Text("易忘词库")}};
  for (int i = 1; i <= 60; ++i) rows.push_back({double(i), Text()});
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows(rows, &book);
  const char* slow =
      "[sheet1$] a, [sheet1$] b where length(randomblob(16000000 + (a.序号 - b.序号) * 0)) > 0";
  EXPECT_EQ(ds->Query(Text("select count(*) from ") + slow), 0);
  EXPECT_EQ(ds->LastError(), "语句运行时间过长，已停止。");
  EXPECT_FALSE(
      ds->Execute(Text("update [sheet1$] set 易忘词库 = 1 where 序号 in (select a.序号 from ") + slow + ")"));
  EXPECT_EQ(ds->LastError(), "语句运行时间过长，已停止。");
  EXPECT_TRUE(book->writes.empty());
  // The next statement gets a fresh guard.
  EXPECT_EQ(Count(*ds, "select count(*) from [sheet1$] where 易忘词库 = '1'"), 0);
  EXPECT_EQ(Count(*ds, kCount), 60);
}

TEST(Rejected, SheetWithoutTheNamedColumnsOpensButNamesTheMissingColumn) {
  auto ds = OpenRows({{Text("单词"), Text("意思")}, {Text("a"), Text("b")}});
  EXPECT_EQ(Count(*ds, kCount), 1);
  EXPECT_EQ(ds->Query(Text(语句::单词语句前缀) + "1"), 0);
  EXPECT_EQ(ds->LastError(), "工作表中没有名为“序号”的列。");
  EXPECT_FALSE(ds->Execute(Text(语句::加入易忘前缀) + "1"));
  EXPECT_NE(ds->LastError().find("易忘词库"), Text::npos);
}

// --- Updates -------------------------------------------------------------------------------------

TEST(Updates, CellsTakeTheirColumnsType) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows({{Text("序号"), Text("课"), Text("名")}, {1.0, 2.0, Text("a")}}, &book);
  ASSERT_TRUE(ds->Execute("update [sheet1$] set 课 = ' 7 ', 名 = 12.5 where 序号 = 1"));
  ASSERT_EQ(book->writes.size(), 1u);
  const auto& e = book->writes[0];
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].kind, xls::CellEdit::Kind::Number);  // a number-like text in a numeric column
  EXPECT_EQ(e[0].number, 7);
  EXPECT_EQ(e[1].kind, xls::CellEdit::Kind::Text);  // a number in a text column stays text
  EXPECT_EQ(e[1].text, "12.5");
  RecordSetHandle h = ds->Query("select * from [sheet1$]");
  EXPECT_EQ(ds->ReadField(h, 2), FieldValue(7.0));
  EXPECT_EQ(ds->ReadField(h, 3), FieldValue(Text("12.5")));
  // A word in a numeric column is refused; an empty text clears it.
  EXPECT_FALSE(ds->Execute("update [sheet1$] set 课 = '第七课'"));
  EXPECT_NE(ds->LastError().find("数字列"), Text::npos);
  ASSERT_TRUE(ds->Execute("update [sheet1$] set 课 = ''"));
  EXPECT_EQ(book->writes.back().at(0).kind, xls::CellEdit::Kind::Clear);
  EXPECT_EQ(Count(*ds, "select count(*) from [sheet1$] where 课 is null"), 1);
}

TEST(Updates, FormulaCellsAreNotChanged) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows({{Text("序号"), Text("合计")}, {1.0, Formula{5}}, {2.0, Formula{6}}}, &book);
  EXPECT_FALSE(ds->Execute("update [sheet1$] set 合计 = 9"));
  EXPECT_NE(ds->LastError().find("公式"), Text::npos);
  EXPECT_TRUE(book->writes.empty());
  EXPECT_EQ(Count(*ds, "select count(*) from [sheet1$] where 合计 = 9"), 0);
  // Setting the value it already shows changes no cell.
  EXPECT_TRUE(ds->Execute("update [sheet1$] set 合计 = 5 where 序号 = 1"));
  EXPECT_TRUE(book->writes.empty());
}

TEST(Updates, ARefusedSaveLeavesTheTableAsItWas) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows({{Text("序号"), Text("易忘词库")}, {1.0, std::monostate{}}}, &book);
  book->refuse_write = xls::XlsErrorCode::Io;
  EXPECT_FALSE(ds->Execute(Text(语句::加入易忘前缀) + "1"));
  EXPECT_NE(ds->LastError().find("无法保存"), Text::npos);
  EXPECT_EQ(Count(*ds, 语句::易忘词计数), 0);
  book->refuse_write.reset();
  EXPECT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "1"));
  EXPECT_EQ(Count(*ds, 语句::易忘词计数), 1);
}

TEST(Updates, AWriterThatGetsNoTurnNeitherReadsNorWrites) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds = OpenRows({{Text("序号"), Text("易忘词库")}, {1.0, std::monostate{}}}, &book);
  book->sheet = testing::MakeSheet(
      {{Text("序号"), Text("易忘词库")}, {1.0, std::monostate{}}, {2.0, std::monostate{}}});
  book->changed_elsewhere = true;
  for (const auto code : {xls::XlsErrorCode::Busy, xls::XlsErrorCode::Io}) {
    book->refuse_turn = code;
    EXPECT_FALSE(ds->Execute(Text(语句::加入易忘前缀) + "1"));
    EXPECT_NE(ds->LastError().find(code == xls::XlsErrorCode::Busy ? "另一个程序正在保存" : "无法保存"),
              Text::npos);
    EXPECT_NE(ds->LastError().find("工作簿未改动"), Text::npos);
    EXPECT_TRUE(book->changed_elsewhere);  // not even checked for outside edits
    EXPECT_TRUE(book->writes.empty());
    EXPECT_EQ(Count(*ds, 语句::易忘词计数), 0);
  }
  book->refuse_turn.reset();
  EXPECT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "2"));
  EXPECT_EQ(Count(*ds, 语句::易忘词计数), 1);
}

TEST(Updates, AnOutsideEditIsReadBeforeTheUpdate) {
  std::shared_ptr<MemoryWorkbook> book;
  auto ds =
      OpenRows({{Text("序号"), Text("中文"), Text("易忘词库")}, {1.0, Text("旧"), std::monostate{}}}, &book);
  // Someone else changes 中文 and adds a row.
  book->sheet = testing::MakeSheet({{Text("序号"), Text("中文"), Text("易忘词库")},
                                    {1.0, Text("新"), std::monostate{}},
                                    {2.0, Text("二"), std::monostate{}}});
  book->changed_elsewhere = true;
  ASSERT_TRUE(ds->Execute(Text(语句::加入易忘前缀) + "2"));
  ASSERT_EQ(book->writes.size(), 1u);
  EXPECT_EQ(book->writes[0].at(0).row, 2);
  RecordSetHandle h = ds->Query(Text(语句::单词语句前缀) + "1");
  EXPECT_EQ(ds->ReadField(h, 2), FieldValue(Text("新")));
  EXPECT_EQ(Count(*ds, 语句::易忘词计数), 1);

  // A workbook changed into something unreadable: the update fails and the table stays.
  book->changed_elsewhere = true;
  book->refuse_refresh = xls::XlsErrorCode::NotCompoundFile;
  EXPECT_FALSE(ds->Execute(Text(语句::加入易忘前缀) + "1"));
  EXPECT_NE(ds->LastError().find("不是 Excel"), Text::npos);
  EXPECT_EQ(Count(*ds, 语句::易忘词计数), 1);
  EXPECT_EQ(book->writes.size(), 1u);
}

// A workbook another program holds open (Excel, WPS) is named as such at every stage of an update,
// never as changed or unwritable, and with what to do; nothing is written and the table stays.
TEST(Updates, AWorkbookHeldByAnotherProgramIsNamed) {
  enum Stage { Turn, Refresh, Save };
  for (const Stage stage : {Turn, Refresh, Save}) {
    SCOPED_TRACE(stage);
    std::shared_ptr<MemoryWorkbook> book;
    auto ds = OpenRows({{Text("序号"), Text("易忘词库")}, {1.0, std::monostate{}}}, &book);
    if (stage == Turn) book->refuse_turn = xls::XlsErrorCode::InUse;
    if (stage == Refresh) {
      book->sheet = testing::MakeSheet({{Text("序号"), Text("易忘词库")}, {1.0, std::monostate{}}});
      book->changed_elsewhere = true;
      book->refuse_refresh = xls::XlsErrorCode::InUse;
    }
    if (stage == Save) book->refuse_write = xls::XlsErrorCode::InUse;
    EXPECT_FALSE(ds->Execute(Text(语句::加入易忘前缀) + "1"));
    EXPECT_EQ(ds->LastError(), Text("工作簿正被其他程序（如 Excel 或 WPS）占用，请关闭该程序后再试一次，"
                                    "或重新启动本程序。工作簿未改动。"));
    EXPECT_TRUE(book->writes.empty());
    EXPECT_EQ(Count(*ds, 语句::易忘词计数), 0);
  }
}

TEST(Updates, ReadOnlyConnectionRefusesUpdates) {
  auto book = std::make_shared<MemoryWorkbook>();
  book->sheet = testing::MakeSheet({{Text("序号"), Text("易忘词库")}, {1.0, std::monostate{}}});
  testing::MemoryDataSource ds(book, /*read_only=*/true);
  ASSERT_TRUE(ds.OpenWorkbook(""));
  EXPECT_FALSE(ds.Execute(Text(语句::加入易忘前缀) + "1"));
  EXPECT_NE(ds.LastError().find("只读"), Text::npos);
  EXPECT_TRUE(book->writes.empty());
}

}  // namespace
}  // namespace velumin
