// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The data source on real files: generated workbooks, damaged ones, the sample workbooks, and the
// update path from the statement to the saved file as an independent reader (xlrd) sees it.
#include "workbook/source/xls_data_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/startup_statements.h"
#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "drill/drill_statements.h"
#include "library/selection_statements.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/engine_errors.h"
#include "workbook/file/write_lock.h"
#include "workbook/source/tests/file_fixture.h"
#include "workbook/source/tests/vocabulary.h"
#include "workbook/source/word_sheet.h"

namespace velumin::testing {
namespace {

namespace fs = std::filesystem;
using V = std::vector<Text>;

const Text kFlagCount = 语句::易忘词计数;

class WorkbookFile : public ::testing::Test {
 protected:
  fs::path WriteVocabulary(const xls::WriterOptions& options = {}) {
    // A second sheet that no statement touches.
    xls::WriterSheet other = ToWriterSheet({{Text("备注")}, {Text("别动")}, {42.0}}, "其他");
    WriteFile(path_, xls::WriteXls({other, ToWriterSheet(BuildRows(Shapes()[0].columns))}, options));
    return path_;
  }
  // Flag of the rows of a serial, in sheet order.
  static V Flags(DataSource& ds, int serial) {
    V flags;
    RecordSetHandle h = ds.Query(Text(语句::单词语句前缀) + std::to_string(serial));
    for (int i = 0; i < 2; ++i, ds.MoveNext(h)) flags.push_back(Str(ds.ReadField(h, Text("易忘词库"))));
    ds.CloseRecordSet(h);
    return flags;
  }

  TempDir dir_;
  fs::path path_ = dir_.path() / PathFromUtf8(TextToUtf8(语句::工作簿文件名));
};

class FlagsOnFile : public WorkbookFile, public ::testing::WithParamInterface<xls::WriterOptions> {};

TEST_P(FlagsOnFile, SetAndClearedFlagsSurviveReopeningAndNoOtherCellChanges) {
  WriteVocabulary(GetParam());
  const std::set<std::string> original = kXlrd ? XlrdCells(path_) : std::set<std::string>{};
  // xlrd's line of a flag "1": sheet 1, row, column 7, a text cell.
  auto flag_line = [](int row) { return "1\t" + std::to_string(row) + "\t7\t1\t'1'"; };
  if (kXlrd) {
    ASSERT_TRUE(original.count(flag_line(7)));  // the first row of serial 7 holds "1" already
    ASSERT_FALSE(original.count(flag_line(8)));
  }

  XlsDataSource ds;
  ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path_))) << TextToUtf8(ds.LastError());
  ASSERT_TRUE(ds.Execute(Text(语句::加入易忘前缀) + "7")) << TextToUtf8(ds.LastError());
  {
    XlsDataSource reopened;
    ASSERT_TRUE(reopened.OpenWorkbook(ConnectionFor(path_)));
    EXPECT_EQ(Flags(reopened, 7), (V{"1", "1"}));
    EXPECT_EQ(Serials(reopened, kFlagCount), (V{"1", "5", "7", "7", "9"}));
  }
  std::set<std::string> expected = original;
  expected.insert(flag_line(8));
  if (kXlrd) {
    EXPECT_EQ(XlrdCells(path_), expected);
  }

  ASSERT_TRUE(ds.Execute(Text(语句::删除易忘前缀) + "7")) << TextToUtf8(ds.LastError());
  {
    XlsDataSource reopened;
    ASSERT_TRUE(reopened.OpenWorkbook(ConnectionFor(path_)));
    EXPECT_EQ(Flags(reopened, 7), (V{"", ""}));
    EXPECT_EQ(Serials(reopened, kFlagCount), (V{"1", "5", "9"}));
  }
  expected = original;
  expected.erase(flag_line(7));
  if (kXlrd) {
    EXPECT_EQ(XlrdCells(path_), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(WriterOptions, FlagsOnFile,
                         ::testing::Values(xls::WriterOptions{true, true}, xls::WriterOptions{false, false}),
                         [](const auto& info) {
                           return info.param.shared_strings ? "SharedStrings" : "InlineText";
                         });

TEST_F(WorkbookFile, AnOutsideEditBetweenOpenAndUpdateIsKept) {
  WriteVocabulary();
  XlsDataSource ds;
  ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path_)));
  // Another program rewrites the workbook with one changed cell: 中文 of serial 3.
  TestRows rows = BuildRows(Shapes()[0].columns);
  rows[3][5] = Text("改过");
  WriteFile(path_, xls::WriteXls({ToWriterSheet(rows)}));

  ASSERT_TRUE(ds.Execute(Text(语句::加入易忘前缀) + "2")) << TextToUtf8(ds.LastError());
  XlsDataSource reopened;
  ASSERT_TRUE(reopened.OpenWorkbook(ConnectionFor(path_)));
  RecordSetHandle h = reopened.Query(Text(语句::单词语句前缀) + "3");
  EXPECT_EQ(reopened.ReadField(h, 6), FieldValue(Text("改过")));
  EXPECT_EQ(Flags(reopened, 2), (V{"1", ""}));
  // The source that made the update sees the outside edit too.
  h = ds.Query(Text(语句::单词语句前缀) + "3");
  EXPECT_EQ(ds.ReadField(h, 6), FieldValue(Text("改过")));
}

// Up and Down held down: many saves in a row, two sources on one workbook taking turns. The file
// ends as the last update left it, reads, and once the sources are closed (the versions the saves
// replaced go on a thread of their own) nothing but the workbook remains.
TEST_F(WorkbookFile, RapidUpdatesEndInTheLastStateWithNoFileLeftBehind) {
  WriteVocabulary();
  const std::set<std::string> original = kXlrd ? XlrdCells(path_) : std::set<std::string>{};
  auto first = std::make_unique<XlsDataSource>(), second = std::make_unique<XlsDataSource>();
  ASSERT_TRUE(first->OpenWorkbook(ConnectionFor(path_)));
  ASSERT_TRUE(second->OpenWorkbook(ConnectionFor(path_)));
  for (int i = 0; i < 25; ++i) {
    XlsDataSource& ds = i % 3 == 2 ? *second : *first;
    ASSERT_TRUE(ds.Execute(Text(i % 2 == 0 ? 语句::加入易忘前缀 : 语句::删除易忘前缀) + "2")) << i;
  }
  // The last of the 25 adds: serial 2 is sheet row 2, its flag column 7.
  if (kXlrd) {
    std::set<std::string> expected = original;
    expected.insert("1\t2\t7\t1\t'1'");
    EXPECT_EQ(XlrdCells(path_), expected);
  }
  EXPECT_EQ(Flags(*first, 2), (V{"1", ""}));
  first.reset();
  second.reset();
  std::set<fs::path> names;
  for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<fs::path>{path_.filename()}));  // the lock file goes with each update
}

TEST_F(WorkbookFile, ReadOnlyFileOrConnectionRefusesAndChangesNothing) {
  WriteVocabulary();
  const auto bytes = ReadFile(path_);
  XlsDataSource ds;
  ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path_)));
  fs::permissions(path_, fs::perms(0444));  // on Windows: the read-only attribute
  EXPECT_FALSE(ds.Execute(Text(语句::加入易忘前缀) + "2"));
  EXPECT_NE(ds.LastError().find("无法保存"), Text::npos);
  EXPECT_EQ(ReadFile(path_), bytes);
  EXPECT_EQ(Flags(ds, 2), (V{"", ""}));
  EXPECT_EQ(Count(ds, kFlagCount), 4);
  // Writable again: the same update goes through.
  fs::permissions(path_, fs::perms(0644));
  EXPECT_TRUE(ds.Execute(Text(语句::加入易忘前缀) + "2")) << TextToUtf8(ds.LastError());
  EXPECT_EQ(Count(ds, kFlagCount), 5);

  // Without ReadOnly=False the connection is read-only, as the Excel driver's.
  const auto saved = ReadFile(path_);
  XlsDataSource reader;
  ASSERT_TRUE(reader.OpenWorkbook(Text("DBQ=") + Utf8ToText(Utf8Of(path_))));
  EXPECT_FALSE(reader.Execute(Text(语句::删除易忘前缀) + "2"));
  EXPECT_NE(reader.LastError().find("只读"), Text::npos);
  EXPECT_EQ(ReadFile(path_), saved);
}

TEST_F(WorkbookFile, WorkbookReplacedByGarbageOrRemovedIsLeftAlone) {
  WriteVocabulary();
  XlsDataSource ds;
  ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path_)));
  const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'x', 'l', 's'};
  WriteFile(path_, garbage);
  EXPECT_FALSE(ds.Execute(Text(语句::加入易忘前缀) + "2"));
  EXPECT_NE(ds.LastError().find(XlsErrorText(xls::XlsErrorCode::NotCompoundFile)), Text::npos);
  EXPECT_EQ(ReadFile(path_), garbage);
  EXPECT_EQ(Count(ds, kFlagCount), 4);  // the table as it was

  fs::remove(path_);
  EXPECT_FALSE(ds.Execute(Text(语句::加入易忘前缀) + "2"));
  EXPECT_FALSE(fs::exists(path_));
}

// --- Workbooks that cannot serve ------------------------------------------------------------------

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The start of an .xlsx: a zip entry.
constexpr char kZipStart[] = "PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00[Content_Types].xml";

std::vector<std::uint8_t> VocabularyStream() {
  return xls::WriteWorkbookStream({ToWriterSheet(BuildRows(Shapes()[0].columns))});
}

TEST_F(WorkbookFile, UnusableWorkbooksFailToOpenWithAPlainReason) {
  using xls::XlsErrorCode;
  const std::vector<std::uint8_t> good = xls::WriteXls({ToWriterSheet(BuildRows(Shapes()[0].columns))});
  std::vector<std::uint8_t> encrypted = VocabularyStream();
  {
    // FILEPASS (RC4, as Excel writes it) right after the globals' BOF.
    const size_t bof_end = 4 + (encrypted[2] | encrypted[3] << 8);
    std::vector<std::uint8_t> filepass = {0x2F, 0x00, 0x36, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
    filepass.resize(4 + 0x36, 0xAB);
    encrypted.insert(encrypted.begin() + static_cast<long>(bof_end), filepass.begin(), filepass.end());
  }
  std::vector<std::uint8_t> biff5_bof = VocabularyStream();
  biff5_bof[4] = 0x00;  // BOF version 0x0500
  biff5_bof[5] = 0x05;
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<XlsErrorCode> codes;  // any of these
  } cases[] = {
      {"zero-length", {}, {XlsErrorCode::Empty}},
      {"CSV", Bytes("序号,假名\n1,あ\n"), {XlsErrorCode::NotCompoundFile}},
      {"xlsx", Bytes(std::string_view(kZipStart, sizeof kZipStart - 1)), {XlsErrorCode::NotCompoundFile}},
      {"truncated", truncated, {XlsErrorCode::Truncated, XlsErrorCode::Corrupt}},
      {"encrypted", xls::CompoundFile::Build({{"Workbook", encrypted}}), {XlsErrorCode::Encrypted}},
      {"BIFF5 Book stream",
       xls::CompoundFile::Build({{"Book", VocabularyStream()}}),
       {XlsErrorCode::OldFormat}},
      {"BIFF5 BOF", xls::CompoundFile::Build({{"Workbook", biff5_bof}}), {XlsErrorCode::OldFormat}},
      {"no Workbook stream",
       xls::CompoundFile::Build({{"Data", VocabularyStream()}}),
       {XlsErrorCode::NoWorkbookStream}},
      {"no sheet1",
       xls::WriteXls({ToWriterSheet(BuildRows(Shapes()[0].columns), "单词")}),
       {XlsErrorCode::NoSheet}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path_, c.bytes);
    XlsDataSource ds;
    EXPECT_FALSE(ds.OpenWorkbook(ConnectionFor(path_)));
    EXPECT_EQ(ds.LastOpenFailure(), OpenFailure::Workbook);
    const Text error = ds.LastError();
    EXPECT_TRUE(std::any_of(c.codes.begin(), c.codes.end(), [&](XlsErrorCode code) {
      return error == XlsErrorText(code);
    })) << TextToUtf8(error);
    EXPECT_EQ(ds.Query(语句::全部计数), 0);
    EXPECT_FALSE(ds.Execute(Text(语句::加入易忘前缀) + "1"));
  }
  EXPECT_EQ(XlsErrorText(XlsErrorCode::NoSheet), "工作簿中没有名为 sheet1 的工作表。");

  // A folder in the workbook's place, and no file at all.
  for (bool folder : {true, false}) {
    fs::remove(path_);
    if (folder) fs::create_directory(path_);
    XlsDataSource ds;
    EXPECT_FALSE(ds.OpenWorkbook(ConnectionFor(path_)));
    EXPECT_EQ(ds.LastOpenFailure(), OpenFailure::Workbook);
    EXPECT_EQ(ds.LastError(), XlsErrorText(XlsErrorCode::Io));
  }
  XlsDataSource no_path;
  EXPECT_FALSE(no_path.OpenWorkbook(";DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False"));
  EXPECT_EQ(no_path.LastOpenFailure(), OpenFailure::Workbook);
}

TEST_F(WorkbookFile, Sheet1IsFoundInAnyCaseAndPlace) {
  WriteFile(path_, xls::WriteXls({ToWriterSheet({{Text("x")}, {1.0}}, "Notes"),
                                  ToWriterSheet({{Text("序号")}, {1.0}, {2.0}}, "SHEET1")}));
  XlsDataSource ds;
  ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path_))) << TextToUtf8(ds.LastError());
  EXPECT_EQ(Count(ds, 语句::全部计数), 2);
}

TEST_F(WorkbookFile, Sheet1WithoutTheNamedColumnsOpensAndNamesTheMissingColumn) {
  WriteFile(path_, xls::WriteXls({ToWriterSheet({{Text("单词"), Text("意思")}, {Text("猫"), Text("cat")}})}));
  XlsDataSource ds;
  ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path_)));
  EXPECT_EQ(Count(ds, 语句::全部计数), 1);
  EXPECT_EQ(Count(ds, 语句::上册计数), -1);
  EXPECT_EQ(ds.LastError(), "工作表中没有名为“所属课文”的列。");
}

// SQLite calls a column rowid, oid or _rowid_ (in any case) by the row id's own names, and the engine
// keeps each row's id equal to its sheet row. A header with such a name holding other numbers, in any
// place, must neither stop the load nor move a mark: each lands on its own row, as xlrd reads it.
TEST_F(WorkbookFile, ARowIdHeaderNeverMovesAMark) {
  const struct {
    const char* header;
    size_t position;  // 0-based column of the row-id header
  } cases[] = {{"rowid", 8}, {"ROWID", 1}, {"oid", 8}, {"Oid", 2}, {"_rowid_", 8}, {"_RowId_", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    std::vector<TestCell> header = {Text("序号"), Text("所属课文"), Text("假名"),     Text("日文"),
                                    Text("词性"), Text("中文"),     Text("词语分类"), Text("易忘词库")};
    header.insert(header.begin() + static_cast<std::ptrdiff_t>(c.position), Text(c.header));
    TestRows rows = {header};
    // The row-id column points every row at another one: 5, 4, 3, 2, 1; the serials run 1 to 5.
    for (int serial = 1; serial <= 5; ++serial) {
      std::vector<TestCell> row = {double(serial), 1.0,          Text("かな"), Text("仮名"),
                                   Text("名"),     Text("中文"), Text("单词"), std::monostate{}};
      row.insert(row.begin() + static_cast<std::ptrdiff_t>(c.position), double(6 - serial));
      rows.push_back(row);
    }
    WriteFile(path_, xls::WriteXls({ToWriterSheet(rows)}));
    const std::set<std::string> original = kXlrd ? XlrdCells(path_) : std::set<std::string>{};
    const size_t flag_col = c.position <= 7 ? 8 : 7;
    auto flag_line = [&](int sheet_row) {
      return "0\t" + std::to_string(sheet_row) + "\t" + std::to_string(flag_col) + "\t1\t'1'";
    };

    XlsDataSource ds;
    ASSERT_TRUE(ds.OpenWorkbook(ConnectionFor(path_))) << TextToUtf8(ds.LastError());
    std::set<std::string> expected = original;
    for (int serial : {3, 1, 5}) {
      ASSERT_TRUE(ds.Execute(Text(语句::加入易忘前缀) + std::to_string(serial)))
          << TextToUtf8(ds.LastError());
      expected.insert(flag_line(serial));  // serial n is on sheet row n
      if (kXlrd) {
        EXPECT_EQ(XlrdCells(path_), expected) << "after marking " << serial;
      }
    }
    ASSERT_TRUE(ds.Execute(Text(语句::删除易忘前缀) + "1")) << TextToUtf8(ds.LastError());
    expected.erase(flag_line(1));
    if (kXlrd) {
      EXPECT_EQ(XlrdCells(path_), expected);
    }
    XlsDataSource reopened;
    ASSERT_TRUE(reopened.OpenWorkbook(ConnectionFor(path_))) << TextToUtf8(reopened.LastError());
    EXPECT_EQ(Serials(reopened, kFlagCount), (V{"3", "5"}));
    // The row id is still the sheet row (1-based), whatever the column holds.
    RecordSetHandle h = reopened.Query("select rowid from [sheet1$] where 序号 = 2");
    ASSERT_NE(h, 0) << TextToUtf8(reopened.LastError());
    EXPECT_EQ(Str(reopened.ReadField(h, 1)), "3");
    reopened.CloseRecordSet(h);
  }
}

// --- The sample workbooks ------------------------------------------------------------------------

// A real workbook without a sheet named sheet1 is refused as an unusable workbook, with the reason,
// and left as it was. (Every sample's update path is in sample_workbooks_test.cpp.)
TEST_F(WorkbookFile, SampleWithoutSheet1IsRefusedUntouched) {
  const fs::path samples = VELUMIN_XLS_SAMPLES;
  for (const char* name : {"Formate.xls", "profiles.xls", "xf_class.xls"}) {
    SCOPED_TRACE(name);
    fs::remove(path_);
    fs::copy_file(samples / name, path_);
    const std::vector<std::uint8_t> before = ReadFile(path_);
    XlsDataSource ds;
    EXPECT_FALSE(ds.OpenWorkbook(ConnectionFor(path_)));
    EXPECT_EQ(ds.LastOpenFailure(), OpenFailure::Workbook);
    EXPECT_EQ(ds.LastError(), "工作簿中没有名为 sheet1 的工作表。");
    EXPECT_FALSE(ds.Execute("update [sheet1$] set 易忘词库 = 1 where 序号 = 1"));
    EXPECT_EQ(ReadFile(path_), before);
  }
}

}  // namespace
}  // namespace velumin::testing
