// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The selection and the drill on the real workbook engine, over a generated .xls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "core/control_names.h"
#include "core/conversions.h"
#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "drill/drill_building.h"
#include "drill/forgotten_marking.h"
#include "drill/navigation.h"
#include "library/selection.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/run_program.h"
#include "workbook/source/workbook_data_source.h"
#include "workbook/writer/xls_writer.h"

namespace velumin {
namespace {

namespace fs = std::filesystem;
using namespace velumin::控件;
using testing::FakeControls;
using testing::RecordingMessageBoxes;
using xls::WriterCell;

// One sheet row as the test knows it, GB18030 like everything the program sees.
struct 表行 {
  double 序号, 课;
  Text 假名, 日文, 词性, 中文, 分类, 易忘;
};

// Serials are a permutation, so sheet order and serial order differ; some written forms and
// meanings are missing, one row has a category that is neither word nor phrase.
std::vector<表行> 造表(int 行数) {
  std::vector<表行> 表;
  for (int i = 0; i < 行数; ++i) {
    const Text n = std::to_string(i);
    表.push_back({static_cast<double>((i * 37) % 行数 + 1), static_cast<double>(i % 48 + 1), "かな" + n,
                  i % 5 == 0 ? "" : "日" + n, "名", i % 7 == 0 ? "" : "中文" + n,
                  i == 10 ? "其他" : (i % 3 == 0 ? "短语" : "单词"), i % 4 == 0 ? "1" : ""});
  }
  return 表;
}

std::vector<Text> 默认列() {
  return {"序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"};
}

WriterCell 格(const Text& t) { return t.empty() ? WriterCell{} : WriterCell{TextToUtf8(t)}; }

// A column written before the eight, with the same text on every row.
struct 前列 {
  Text 名, 值;
};

// Writes the sheet under the workbook's fixed name in a fresh folder; returns the connection string.
Text 写工作簿(const fs::path& 目录, const std::vector<Text>& 列, const std::vector<表行>& 表,
              const std::optional<前列>& 首列 = std::nullopt) {
  xls::WriterSheet sheet;
  std::vector<WriterCell> 头;
  if (首列) 头.push_back(TextToUtf8(首列->名));
  for (const Text& 名 : 列) 头.push_back(TextToUtf8(名));
  sheet.rows.push_back(头);
  for (const 表行& r : 表) {
    std::vector<WriterCell> 行 = {r.序号,     r.课,       格(r.假名), 格(r.日文),
                                  格(r.词性), 格(r.中文), 格(r.分类), 格(r.易忘)};
    if (首列) 行.insert(行.begin(), 格(首列->值));
    sheet.rows.push_back(行);
  }
  const auto bytes = xls::WriteXls({sheet});
  fs::create_directories(目录);
  const std::string 文件名 = TextToUtf8(语句::工作簿文件名);
  const fs::path 文件 = 目录 / fs::path(std::u8string(文件名.begin(), 文件名.end()));
  std::ofstream(文件, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::u8string 路径 = 文件.u8string();
  return 语句::连接串前缀 + Utf8ToText(std::string(路径.begin(), 路径.end())) + 语句::连接串后缀;
}

词条 期望词条(const 表行& r) {
  return {NumberToText(r.序号), NumberToText(r.课), r.假名, r.日文, r.词性, r.中文, r.分类, r.易忘};
}

class 端到端测试 : public ::testing::Test {
 protected:
  void SetUp() override {
    目录 = fs::temp_directory_path() / ("velumin-drill-e2e-" + std::to_string(std::random_device()()));
    fs::remove_all(目录);
    // No registered ODBC driver: the embedded engine serves the workbook.
    fs::create_directories(目录 / "odbc");
#ifndef _WIN32
    ::setenv("ODBCSYSINI", (目录 / "odbc").c_str(), 1);
    ::setenv("ODBCINI", (目录 / "odbc" / "odbc.ini").c_str(), 1);
#endif
    控件.select(单选框_显示假名);
  }
  void TearDown() override {
    // The data source holds the workbook's folder open (on Windows not shared for deleting).
    数据源.reset();
    fs::remove_all(目录);
  }

  void 打开(const std::vector<Text>& 列, const std::vector<表行>& 表,
            const std::optional<前列>& 首列 = std::nullopt) {
    ASSERT_TRUE(数据源->OpenWorkbook(写工作簿(目录 / "wb", 列, 表, 首列))) << TextToUtf8(数据源->LastError());
  }
  fs::path 工作簿() const {
    const std::string 文件名 = TextToUtf8(语句::工作簿文件名);
    return 目录 / "wb" / fs::path(std::u8string(文件名.begin(), 文件名.end()));
  }

  fs::path 目录;
  FakeControls 控件;
  std::unique_ptr<DataSource> 数据源 = MakeWorkbookDataSource();
  RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, *数据源, 消息框};
};

TEST_F(端到端测试, Volume2PhrasesDrawnFive) {
  const auto 表 = 造表(96);
  打开(默认列(), 表);
  控件.select(单选框_新标准日本语初级下册);
  控件.setChecked(选择框_单词, 0);
  控件.setChecked(选择框_短语, 1);
  选词库(环境);
  ASSERT_TRUE(消息框.boxes.empty()) << TextToUtf8(消息框.boxes[0].text);

  std::vector<std::int32_t> 期望序号;
  std::map<std::int32_t, const 表行*> 按序号;
  for (const auto& r : 表) {
    按序号[static_cast<std::int32_t>(r.序号)] = &r;
    if (r.课 > 24 && r.分类 == "短语") 期望序号.push_back(static_cast<std::int32_t>(r.序号));
  }
  ASSERT_GE(期望序号.size(), 5u);
  EXPECT_EQ(状态.已选序号, 期望序号);  // in sheet order
  EXPECT_EQ(控件.text(标签_已选数量), std::to_string(期望序号.size()));

  控件.select(单选框_随机抽取);
  控件.setText(编辑框_随机背默抽取数, "5");
  背默(环境);
  ASSERT_TRUE(消息框.boxes.empty()) << TextToUtf8(消息框.boxes[0].text);
  ASSERT_EQ(状态.背默词表.size(), 5u);
  std::set<Text> 见过;
  for (const 词条& 词 : 状态.背默词表) {
    const auto 序号 = static_cast<std::int32_t>(TextToNumber(词[0]));
    SCOPED_TRACE(序号);
    EXPECT_TRUE(见过.insert(词[0]).second);
    ASSERT_NE(std::find(期望序号.begin(), 期望序号.end(), 序号), 期望序号.end());
    EXPECT_EQ(词, 期望词条(*按序号.at(序号)));
  }
  EXPECT_EQ(控件.text(标签_背默进度), "1/5");
  EXPECT_EQ(控件.text(编辑框_显示), 状态.背默词表[0][2]);
  EXPECT_EQ(状态.已选序号, 期望序号);

  // Drawn again and again, five words at a time reach every phrase of the volume, not only its
  // first lessons.
  std::set<std::int32_t> 抽到过;
  for (int 次 = 0; 次 < 100; ++次) {
    背默(环境);
    ASSERT_EQ(状态.背默词表.size(), 5u);
    for (const 词条& 词 : 状态.背默词表) 抽到过.insert(static_cast<std::int32_t>(TextToNumber(词[0])));
  }
  EXPECT_EQ(抽到过, std::set<std::int32_t>(期望序号.begin(), 期望序号.end()));
}

// The whole course in order: every sheet row, field by field, in sheet order.
TEST_F(端到端测试, WholeCourseSequential) {
  const auto 表 = 造表(60);
  打开(默认列(), 表);
  选词库(环境);
  ASSERT_TRUE(消息框.boxes.empty());
  EXPECT_EQ(控件.text(标签_已选数量), "60");
  背默(环境);
  ASSERT_EQ(状态.背默词表.size(), 表.size());
  for (size_t i = 0; i < 表.size(); ++i) EXPECT_EQ(状态.背默词表[i], 期望词条(表[i])) << i;
  EXPECT_EQ(控件.text(标签_背默进度), "1/60");
}

TEST_F(端到端测试, LessonRangeAndForgottenWords) {
  const auto 表 = 造表(96);
  打开(默认列(), 表);
  struct 情形 {
    const char* 单选框;
    Text 起, 止;
    int 单词, 短语;
    bool (*选中)(const 表行&);
  };
  const 情形 情形们[] = {
      {单选框_自选课文词库, "9", "10", 1, 0,
       [](const 表行& r) { return r.课 >= 9 && r.课 <= 10 && r.分类 == "单词"; }},
      {单选框_自选课文词库, "12", "12", 1, 1, [](const 表行& r) { return r.课 == 12; }},
      {单选框_新标准日本语初级上册, "", "", 0, 0, [](const 表行& r) { return r.课 < 25; }},
      {单选框_易忘词库, "", "", 1, 1, [](const 表行& r) { return r.易忘 == "1"; }},
  };
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(Text(例.单选框) + 例.起);
    控件.select(例.单选框);
    控件.setText(编辑框_课文起, 例.起);
    控件.setText(编辑框_课文止, 例.止);
    控件.setChecked(选择框_单词, 例.单词);
    控件.setChecked(选择框_短语, 例.短语);
    选词库(环境);
    ASSERT_TRUE(消息框.boxes.empty()) << TextToUtf8(消息框.boxes[0].text);
    std::vector<std::int32_t> 期望;
    for (const auto& r : 表)
      if (例.选中(r)) 期望.push_back(static_cast<std::int32_t>(r.序号));
    EXPECT_EQ(状态.已选序号, 期望);
  }
}

// Statements the engine rejects: a box naming the cause, and the selection before it stays.
TEST_F(端到端测试, RejectedStatementsKeepTheSelection) {
  struct 情形 {
    const char* 名;
    std::vector<Text> 列;
    const char* 单选框;
    Text 起;
    Text 原因;
  };
  const 情形 情形们[] = {
      {"empty lesson box", 默认列(), 单选框_自选课文词库, "", "课文框是空的"},
      {"no lesson column",
       {"序号", "课", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"},
       单选框_新标准日本语初级下册,
       "1",
       "所属课文"},
      {"no serial column",
       {"编号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"},
       单选框_新标准日本语初级全部,
       "1",
       "序号"},
  };
  int 第 = 0;
  for (const auto& 例 : 情形们) {
    SCOPED_TRACE(例.名);
    数据源 = MakeWorkbookDataSource();
    处理环境 新环境{状态, 控件, *数据源, 消息框};
    ASSERT_TRUE(数据源->OpenWorkbook(写工作簿(目录 / std::to_string(第++), 例.列, 造表(30))));
    状态.已选序号 = {4, 5};
    状态.已选总数 = 2;
    控件.setText(标签_已选数量, "2");
    消息框.boxes.clear();
    控件.select(例.单选框);
    控件.setText(编辑框_课文起, 例.起);
    控件.setText(编辑框_课文止, "2");
    选词库(新环境);
    ASSERT_EQ(消息框.boxes.size(), 1u);
    EXPECT_EQ(消息框.boxes[0].title, "词库选择错误。");
    EXPECT_NE(消息框.boxes[0].text.find(例.原因), Text::npos) << TextToUtf8(消息框.boxes[0].text);
    EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(状态.已选总数, 2);
    EXPECT_EQ(控件.text(标签_已选数量), "2");
  }
}

// xlrd's view of the saved file: serial -> flag of every row carrying it, in sheet order. Where no
// Python runs beside the tests (the Windows build), the engine's own re-read stands in.
std::multimap<int, std::string> Xlrd标志(const fs::path& 文件) {
#ifndef VELUMIN_PYTHON
  std::multimap<int, std::string> 标志;
  auto 数据源 = MakeWorkbookDataSource();
  const std::u8string 路径 = 文件.u8string();
  EXPECT_TRUE(数据源->OpenWorkbook(语句::连接串前缀 + Utf8ToText(std::string(路径.begin(), 路径.end())) +
                                   语句::连接串后缀));
  const RecordSetHandle 记录 = 数据源->Query("select * from [sheet1$] where 1 = 1");
  for (int i = 0; i < 40; ++i, 数据源->MoveNext(记录))
    标志.emplace(ValueToInteger(数据源->ReadField(记录, Text("序号"))).value_or(-1),
                 ValueToText(数据源->ReadField(记录, Text("易忘词库"))));
  数据源->CloseRecordSet(记录);
  return 标志;
#else
  const testing::ProgramResult 结果 =
      testing::RunPython(std::filesystem::path(VELUMIN_DRILL_TEST_DIR) / "xlrd_flags.py", {文件.string()});
  const std::string& 输出 = 结果.output;
  EXPECT_EQ(结果.exit_code, 0) << 输出;
  std::multimap<int, std::string> 标志;
  std::istringstream 行们(输出);
  for (std::string 行; std::getline(行们, 行);) {
    const auto tab = 行.find('\t');
    标志.emplace(std::stoi(行.substr(0, tab)), 行.substr(tab + 1));
  }
  return 标志;
#endif
}

// Marks made in a drill reach the file as another reader sees it, on every row of the serial, and
// the forgotten-words library then selects exactly the flagged rows.
TEST_F(端到端测试, MarksReachTheFile) {
  auto 表 = 造表(40);
  for (auto& r : 表) r.易忘 = "";
  表[30].序号 = 表[3].序号;  // one serial on two rows: both change
  打开(默认列(), 表);
  const int 双 = static_cast<int>(表[3].序号);

  控件.select(单选框_自选课文词库);
  控件.setText(编辑框_课文起, "4");
  控件.setText(编辑框_课文止, "4");
  选词库(环境);
  ASSERT_TRUE(消息框.boxes.empty()) << TextToUtf8(消息框.boxes[0].text);
  背默(环境);
  ASSERT_EQ(状态.背默词表.size(), 1u);  // 造表 puts row 3 (and only it) in lesson 4
  ASSERT_EQ(状态.背默词表[0][0], NumberToText(表[3].序号));

  加入易忘词库(环境);
  EXPECT_EQ(控件.text(标签_易忘词), "已加入易忘词库");
  auto 标志 = Xlrd标志(工作簿());
  ASSERT_EQ(标志.size(), 表.size());
  for (const auto& [序号, 值] : 标志) EXPECT_EQ(值, 序号 == 双 ? "1" : "") << 序号;

  控件.select(单选框_易忘词库);
  选词库(环境);
  EXPECT_EQ(状态.已选序号, (std::vector<std::int32_t>{双, 双}));

  // back to the drill word: the mark goes, from both rows
  控件.select(单选框_自选课文词库);
  选词库(环境);
  背默(环境);
  删除易忘词库(环境);
  EXPECT_EQ(控件.text(标签_易忘词), "已从易忘词库删除");
  标志 = Xlrd标志(工作簿());
  for (const auto& [序号, 值] : 标志) EXPECT_EQ(值, "") << 序号;
  控件.select(单选框_易忘词库);
  选词库(环境);
  EXPECT_TRUE(状态.已选序号.empty());
}

// A sheet whose first column is not the serial but text that reads as SQL: the marks take the serial
// by its column's name, so only the word on screen changes, on the embedded engine as on any driver.
TEST_F(端到端测试, SqlTextInTheFirstColumnNeverReachesAMark) {
  auto 表 = 造表(40);
  for (auto& r : 表) r.易忘 = "";
  for (const Text& 注 : {Text("0 or 1=1"), Text("1 or 序号 > 0"), Text("(select 序号 from [sheet1$])")}) {
    SCOPED_TRACE(注);
    打开(默认列(), 表, 前列{"备注", 注});
    选词库(环境);
    ASSERT_TRUE(消息框.boxes.empty()) << TextToUtf8(消息框.boxes[0].text);
    背默(环境);
    ASSERT_EQ(状态.背默词表.size(), 表.size());
    ASSERT_EQ(状态.背默词表[4][0], 注);  // field 1 is the note
    下一个(环境);
    下一个(环境);
    下一个(环境);
    下一个(环境);
    ASSERT_EQ(状态.当前位置, 5);
    const int 序号 = static_cast<int>(表[4].序号);

    加入易忘词库(环境);
    EXPECT_EQ(状态.SQL语句, Text("update [sheet1$] set 易忘词库 = 1 where 序号 = ") + std::to_string(序号));
    EXPECT_EQ(控件.text(标签_易忘词), "已加入易忘词库");
    auto 标志 = Xlrd标志(工作簿());
    ASSERT_EQ(标志.size(), 表.size());
    for (const auto& [行序号, 值] : 标志) EXPECT_EQ(值, 行序号 == 序号 ? "1" : "") << 行序号;

    删除易忘词库(环境);
    EXPECT_EQ(控件.text(标签_易忘词), "已从易忘词库删除");
    标志 = Xlrd标志(工作簿());
    ASSERT_EQ(标志.size(), 表.size());
    for (const auto& [行序号, 值] : 标志) EXPECT_EQ(值, "") << 行序号;
  }
}

}  // namespace
}  // namespace velumin
