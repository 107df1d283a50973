// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/program_entry.h"
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/control_names.h"
#include "core/encoding.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

namespace velumin {
namespace {

using testing::FakeControls;
using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;
using testing::ScriptedTable;

// The count query start-up sends. The scripted source answers only queries scripted under exactly
// this text, so any change to the query start-up builds leaves every scripted answer unused.
constexpr char 计数[] = "select count(*) from [sheet1$]";
// The title every error box in these tests is expected to carry.
constexpr char 错误[] = "错误：";

// Binds the state, fake controls, scripted source and recording boxes into one 处理环境. 环境 is
// declared after the four members it refers to, so they are built before it binds to them. Tests
// that need a fresh log or box list build their own environment over the same state and controls.
struct StartupTest : ::testing::Test {
  程序状态 状态;
  FakeControls 控件组;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  处理环境 环境{状态, 控件组, 数据源, 消息框};
  // The current directory that 运行 hands to start-up. Its path has Chinese names.
  Text 目录 = "/home/学生/日语";
  // Collects every path that start-up passes to the existence test, in order.
  std::vector<Text> 查过的路径;
  // The answer the existence test gives for any path.
  bool 有工作簿 = true;

  // Builds a file system from only the current-directory and existence callables, so the learner's
  // folder and the menu entry stay unknown. 运行 then runs start-up over the fixture's environment.
  启动结果 运行() {
    文件系统 文件{[this] { return 目录; },
                  [this](const Text& 路径) {
                    查过的路径.push_back(路径);
                    return 有工作簿;
                  }};
    return 启动(环境, 文件);
  }
  // Scripts the count query to answer one row with one column named Expr1000 that holds `值`.
  void 计数结果(FieldValue 值) { 数据源.answer(计数, ScriptedTable{{"Expr1000"}, {{值}}}); }
};

// The count comes back as the double 1234.0 and ends up as the integer 1234 in the state and as
// "1234" on the label. The record set opened for it is closed again (openRecordSets is 0), yet its
// handle stays in the state.
TEST_F(StartupTest, NormalStartShowsTheCountAndClosesTheRecordSet) {
  计数结果(1234.0);
  ASSERT_EQ(运行(), 启动结果::继续运行);
  EXPECT_EQ(状态.词汇表路径, "/home/学生/日语/新标准日本语初级词汇表.xls");
  EXPECT_EQ(查过的路径, std::vector<Text>{状态.词汇表路径});
  EXPECT_EQ(状态.SQL语句, "select count(*) from [sheet1$]");
  EXPECT_EQ(状态.已选总数, 1234);
  EXPECT_NE(状态.记录集句柄, 0);
  EXPECT_EQ(控件组.text(控件::标签_已选数量), "1234");
  EXPECT_TRUE(消息框.boxes.empty());
  EXPECT_EQ(数据源.openRecordSets(), 0u);
  // The log writes handles in decimal, so the expected lines are built from the handle the state
  // kept.
  const Text 句柄 = std::to_string(状态.记录集句柄);
  EXPECT_EQ(
      数据源.log,
      (std::vector<Text>{
          "OpenWorkbook DBQ=/home/学生/日语/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel "
          "Driver (*.xls)};ReadOnly=False",
          "Query select count(*) from [sheet1$]", "ReadField " + 句柄 + " 1", "CloseRecordSet " + 句柄}));
}

// The directory goes into DBQ= as it stands, with no quoting of spaces or semicolons and no
// shortening of long parts. The separator is added even after a root that already ends in one: "/"
// gives "//新标准…". An empty directory gives the separator followed by the name.
TEST_F(StartupTest, ConnectionStringTakesThePathUnchanged) {
  struct 例 {
    Text 目录, 连接串;
    // Defaults to "/"; the Windows cases pass a backslash.
    Text 分隔符 = "/";
  };
  const 例 例子[] = {
      {"/", "DBQ=//新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False"},
      {"", "DBQ=/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False"},
      {"/tmp/a b;c",
       "DBQ=/tmp/a b;c/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False"},
      {"/" + Text(300, 'x'),
       "DBQ=/" + Text(300, 'x') +
           "/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False"},
      // Windows: the backslash is inserted even after the root's own, and no path is cut
      {"C:\\", "DBQ=C:\\\\新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False",
       "\\"},
      {"", "DBQ=\\新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False", "\\"},
      {"D:\\" + Text(300, 'x'),
       "DBQ=D:\\" + Text(300, 'x') +
           "\\新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False",
       "\\"},
  };
  // Each case gets a fresh source, so log[0] is that case's own open. The existence test always
  // answers yes.
  for (const auto& e : 例子) {
    ScriptedDataSource 新源;
    处理环境 新环境{状态, 控件组, 新源, 消息框};
    文件系统 文件{[&] { return e.目录; }, [](const Text&) { return true; }, e.分隔符};
    启动(新环境, 文件);
    ASSERT_FALSE(新源.log.empty());
    EXPECT_EQ(新源.log[0], "OpenWorkbook " + e.连接串) << e.目录;
  }
}

// The message names the learner's folder and the menu entry that starts there, when they are known.
TEST_F(StartupTest, MissingWorkbookShowsTheBoxAndEndsTheProgram) {
  const Text 缺少 =
      "词汇表“新标准日本语初级词汇表.xls”不存在！请将“新标准日本语初级词汇表.xls”放入运行目录。";
  // The folder adds a paragraph that names it. The menu entry adds a sentence only when a folder
  // is known: the third case has a menu entry and still gets the plain text.
  const struct {
    Text 文件夹, 菜单项, 说明;
  } 例子[] = {
      {"C:\\Users\\学生\\Velumin", "「开始」菜单中的“Velumin”",
       缺少 + "\r\n\r\n您的词汇表应放在您的 Velumin 文件夹中：\r\nC:\\Users\\学生\\Velumin"
              "\r\n请从「开始」菜单中的“Velumin”启动本程序，它就在这个文件夹中运行。"},
      {"/home/学生/Velumin", "",
       缺少 + "\r\n\r\n您的词汇表应放在您的 Velumin 文件夹中：\r\n/home/学生/Velumin"},
      {"", "「开始」菜单中的“Velumin”", 缺少},  // no folder known: no menu entry that would start there
  };
  for (const auto& e : 例子) {
    SCOPED_TRACE(TextToUtf8(e.文件夹));
    RecordingMessageBoxes 新框;
    处理环境 新环境{状态, 控件组, 数据源, 新框};
    // Cleared so the check below proves that a missing workbook writes to no control.
    控件组.writes.clear();
    // Arguments in order: current directory, existence test, separator, learner's folder, menu
    // entry.
    文件系统 文件{[] { return Text("/d"); }, [](const Text&) { return false; }, "/", [&] { return e.文件夹; },
                  e.菜单项};
    EXPECT_EQ(启动(新环境, 文件), 启动结果::结束程序);
    ASSERT_EQ(新框.boxes.size(), 1u);
    EXPECT_EQ(新框.boxes[0].title, 错误);
    EXPECT_EQ(新框.boxes[0].icon, 图标::错误);
    EXPECT_EQ(新框.boxes[0].text, e.说明);
    // The data source is never touched when the workbook is missing.
    EXPECT_TRUE(数据源.log.empty());
    EXPECT_TRUE(控件组.writes.empty());
  }
  // The file system a test builds without the two knows neither.
  有工作簿 = false;
  // The fixture's two-argument file system knows no folder and no menu entry, so only the plain
  // text appears.
  EXPECT_EQ(运行(), 启动结果::结束程序);
  ASSERT_EQ(消息框.boxes.size(), 1u);
  EXPECT_EQ(消息框.boxes[0].text, 缺少);
}

// The program's entry over the real start-up: on each way out (start-up ending the program, the
// message loop ending, an exception from it) the window goes first and then the clean-up releases
// the program state.
TEST_F(StartupTest, EntryCleansUpOnEveryWayOut) {
  计数结果(5.0);
  // The destructor tells from the state whether the clean-up has already emptied 词汇表路径. In every
  // case the expected record is "window gone", meaning the window is destroyed before the clean-up
  // runs.
  struct 假窗口 : 程序窗口 {
    StartupTest& 测试;
    bool 抛出;
    std::vector<std::string>& 记录;
    假窗口(StartupTest& t, bool 抛, std::vector<std::string>& 记) : 测试(t), 抛出(抛), 记录(记) {}
    ~假窗口() override {
      记录.push_back(测试.状态.词汇表路径.empty() ? "window gone after the clean-up" : "window gone");
    }
    启动结果 启动() override {
      记录.push_back("start-up");
      return 测试.运行();
    }
    void 运行() override {
      记录.push_back("message loop");
      // Fills 已选序号 so that the capacity check below can see the clean-up free its storage.
      测试.状态.已选序号 = {1, 2, 3};
      if (抛出) throw std::runtime_error("from the loop");
    }
  };
  const struct {
    bool 有工作簿, 抛出;
    std::vector<std::string> 记录;
  } 例子[] = {
      {false, false, {"start-up", "window gone"}},
      {true, false, {"start-up", "message loop", "window gone"}},
      {true, true, {"start-up", "message loop", "window gone"}},
  };
  // Without the workbook the message loop never runs. An exception from the loop still passes
  // through 运行程序 after the window is gone and the state is cleaned. Otherwise 运行程序 returns 0.
  for (const auto& e : 例子) {
    SCOPED_TRACE(std::to_string(e.有工作簿) + std::to_string(e.抛出));
    有工作簿 = e.有工作簿;
    std::vector<std::string> 记录;
    try {
      EXPECT_EQ(运行程序(状态, [&] { return std::make_unique<假窗口>(*this, e.抛出, 记录); }), 0);
      EXPECT_FALSE(e.抛出);
    } catch (const std::runtime_error&) {
      EXPECT_TRUE(e.抛出);
    }
    EXPECT_EQ(记录, e.记录);
    EXPECT_TRUE(状态.词汇表路径.empty());
    // Capacity equal to a default Text's: the clean-up releases the storage, not just the
    // contents.
    EXPECT_EQ(状态.词汇表路径.capacity(), Text().capacity());
    EXPECT_EQ(状态.已选序号.capacity(), 0u);
  }
}

#ifndef _WIN32  // the Windows file system has its tests beside the Windows window
TEST(RealFileSystem, CurrentDirectory) {
  const Text 目录 = 真实文件系统().当前目录();
  ASSERT_FALSE(目录.empty());
  EXPECT_EQ(目录[0], '/');
  // The directory must equal the process's current path converted from UTF-8.
  EXPECT_EQ(目录, Utf8ToText(std::filesystem::current_path().native()));
}

// velumin-launch starts the program in ~/Velumin: that is the folder the message names.
TEST(RealFileSystem, LearnersFolderIsVeluminInHome) {
  // HOME is saved here and restored after the cases, because setenv changes it for the whole
  // process.
  const char* 原来 = std::getenv("HOME");
  const std::string 保存 = 原来 ? 原来 : "";
  const struct {
    const char8_t* home;  // the environment speaks UTF-8; nullptr: unset
    Text 文件夹;
  } 例子[] = {{u8"/home/学生", "/home/学生/Velumin"}, {u8"/", "/Velumin"}, {u8"", ""}, {nullptr, ""}};
  for (const auto& e : 例子) {
    const char* home = reinterpret_cast<const char*>(e.home);
    SCOPED_TRACE(home ? home : "(unset)");
    if (home) {
      ::setenv("HOME", home, 1);
    } else {
      ::unsetenv("HOME");
    }
    EXPECT_EQ(真实文件系统().学习文件夹(), e.文件夹);
  }
  if (原来) {
    ::setenv("HOME", 保存.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  EXPECT_NE(真实文件系统().菜单项.find("Velumin"), Text::npos);
}

TEST_F(StartupTest, DirectoryOfTheWorkbookNamePasses) {
  // The process id in the name keeps concurrent runs apart. remove_all first clears anything an
  // earlier run left behind.
  const auto 临时 =
      std::filesystem::temp_directory_path() / ("velumin-startup-" + std::to_string(::getpid()));
  std::filesystem::remove_all(临时);
  const 文件系统 真实 = 真实文件系统();
  // Uses the real existence test over a directory this test controls.
  文件系统 文件{[&] { return Utf8ToText(临时.native()); }, 真实.存在};

  std::filesystem::create_directories(临时);
  // The directory is still empty here, so start-up ends the program.
  EXPECT_EQ(启动(环境, 文件), 启动结果::结束程序);

  // A directory with the workbook's name satisfies the existence test, so start-up goes on to open
  // it.
  std::filesystem::create_directories(临时 /
                                      TextToUtf8("新标准日本语初级词汇表.xls"));  // the disk speaks UTF-8
  ScriptedDataSource 新源;
  RecordingMessageBoxes 新框;
  处理环境 新环境{状态, 控件组, 新源, 新框};
  新源.answer(计数, ScriptedTable{{"Expr1000"}, {{7.0}}});
  EXPECT_EQ(启动(新环境, 文件), 启动结果::继续运行);
  EXPECT_TRUE(新框.boxes.empty());
  ASSERT_FALSE(新源.log.empty());
  EXPECT_EQ(新源.log[0],
            "OpenWorkbook DBQ=" + Utf8ToText(临时.native()) +
                "/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False");
  EXPECT_EQ(控件组.text(控件::标签_已选数量), "7");
  std::filesystem::remove_all(临时);
}
#endif

TEST_F(StartupTest, DriverRefusalAsksForOfficeAndKeepsRunning) {
  // The refusal stops start-up after the open. The log holds only that entry, no state is set and
  // the label stays empty, yet the program keeps running.
  数据源.refuseOpen(OpenFailure::Driver, "[unixODBC] Data source name not found");
  EXPECT_EQ(运行(), 启动结果::继续运行);
  ASSERT_EQ(消息框.boxes.size(), 1u);
  EXPECT_EQ(消息框.boxes[0].text, "Office未正确安装，请重新安装Office。");
  EXPECT_EQ(消息框.boxes[0].title, 错误);
  EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
  EXPECT_EQ(数据源.log.size(), 1u);  // nothing after the refused connection
  EXPECT_EQ(状态.SQL语句, "");
  EXPECT_EQ(状态.已选总数, 0);
  EXPECT_EQ(状态.记录集句柄, 0);
  EXPECT_EQ(控件组.text(控件::标签_已选数量), "");
}

TEST_F(StartupTest, UnusableWorkbookSaysWhy) {
  // The source's reason follows the workbook's name after a colon.
  数据源.refuseOpen(OpenFailure::Workbook, "文件已加密。");
  EXPECT_EQ(运行(), 启动结果::继续运行);
  ASSERT_EQ(消息框.boxes.size(), 1u);
  EXPECT_EQ(消息框.boxes[0].text, "无法打开词汇表“新标准日本语初级词汇表.xls”：文件已加密。");
  EXPECT_EQ(消息框.boxes[0].title, 错误);
  EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
  EXPECT_EQ(状态.SQL语句, "");
  EXPECT_EQ(控件组.text(控件::标签_已选数量), "");
}

// The query text is recorded in the state before it fails, while the handle and count stay 0. The
// box carries both the sheet1 hint and the source's own last error.
TEST_F(StartupTest, NoSheet1ShowsABoxAndKeepsRunning) {
  // nothing scripted for the count: Query yields no record set
  EXPECT_EQ(运行(), 启动结果::继续运行);
  ASSERT_EQ(消息框.boxes.size(), 1u);
  const Text& 文本 = 消息框.boxes[0].text;
  EXPECT_EQ(消息框.boxes[0].title, 错误);
  EXPECT_EQ(消息框.boxes[0].icon, 图标::错误);
  EXPECT_NE(文本.find("没有名为 sheet1 的工作表"), Text::npos) << 文本;
  EXPECT_NE(文本.find("not in the script: select count(*) from [sheet1$]"), Text::npos)
      << 文本;  // LastError()
  EXPECT_EQ(状态.SQL语句, 计数);
  EXPECT_EQ(状态.记录集句柄, 0);
  EXPECT_EQ(状态.已选总数, 0);
  EXPECT_EQ(控件组.text(控件::标签_已选数量), "");
}

TEST_F(StartupTest, CountWithoutIntegerReading) {
  // A text, an empty value and a boolean each fail the integer reading. The record set is still
  // closed, and neither the count nor the label is set.
  for (FieldValue 值 : {FieldValue(Text("abc")), FieldValue(std::monostate{}), FieldValue(true)}) {
    ScriptedDataSource 新源;
    RecordingMessageBoxes 新框;
    处理环境 新环境{状态, 控件组, 新源, 新框};
    新源.answer(计数, ScriptedTable{{"Expr1000"}, {{值}}});
    文件系统 文件{[] { return Text("/d"); }, [](const Text&) { return true; }};
    EXPECT_EQ(启动(新环境, 文件), 启动结果::继续运行);
    ASSERT_EQ(新框.boxes.size(), 1u);
    EXPECT_EQ(新框.boxes[0].text, "无法统计词汇表中的词数：工作表 sheet1 的计数结果不是一个整数。");
    EXPECT_EQ(新框.boxes[0].title, 错误);
    EXPECT_EQ(新源.openRecordSets(), 0u);
    EXPECT_EQ(状态.已选总数, 0);
    EXPECT_EQ(控件组.text(控件::标签_已选数量), "");
  }
}

TEST_F(StartupTest, EmptySheetShowsZero) {
  // A zero in any numeric type shows as "0". The label is set to "x" first so that the write can
  // be seen.
  for (FieldValue 值 : {FieldValue(0.0), FieldValue(std::int32_t{0}), FieldValue(std::int64_t{0})}) {
    控件组.setText(控件::标签_已选数量, "x");
    ScriptedDataSource 新源;
    处理环境 新环境{状态, 控件组, 新源, 消息框};
    新源.answer(计数, ScriptedTable{{"Expr1000"}, {{值}}});
    文件系统 文件{[] { return Text("/d"); }, [](const Text&) { return true; }};
    启动(新环境, 文件);
    EXPECT_EQ(控件组.text(控件::标签_已选数量), "0");
    EXPECT_EQ(状态.已选总数, 0);
  }
  EXPECT_TRUE(消息框.boxes.empty());
}

}  // namespace
}  // namespace velumin
