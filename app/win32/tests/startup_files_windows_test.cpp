// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up's file system on Windows: the current directory through the wide call, the existence
// test, and the backslash, in a folder whose path has Chinese names and runs past 260 characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "app/startup.h"
#include "core/control_names.h"
#include "core/conversions.h"
#include "core/encoding.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"
#include "workbook/source/workbook_data_source.h"

namespace velumin {
namespace {

using testing::FakeControls;
using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;
using testing::ScriptedTable;

std::wstring W(const Text& text) {
  const std::u16string u = TextToUtf16(text);
  return std::wstring(u.begin(), u.end());
}

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring dir = std::wstring(temp) + L"velumin-长路径-" + std::to_wstring(GetCurrentProcessId());
    top_ = dir;
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + dir).c_str(), nullptr) ||
                  GetLastError() == ERROR_ALREADY_EXISTS);
      dir += L"\\" + std::wstring(40, L'词');
    }
    // Wine reuses process ids: a folder an interrupted run left behind is as good as a new one.
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + dir).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    dir_ = dir;
    ASSERT_GT(dir_.size(), static_cast<std::size_t>(MAX_PATH));
    GetCurrentDirectoryW(MAX_PATH + 1, old_);
    ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryW(old_);
    // the tree, deepest first
    std::wstring dir = L"\\\\?\\" + dir_;
    DeleteFileW((dir + L"\\" + W(文件名)).c_str());
    RemoveDirectoryW((dir + L"\\" + W(文件名)).c_str());
    while (dir.size() > 4 + top_.size()) {
      RemoveDirectoryW(dir.c_str());
      dir.resize(dir.rfind(L'\\'));
    }
    RemoveDirectoryW(dir.c_str());
  }

  const Text 文件名 = "新标准日本语初级词汇表.xls";
  std::wstring top_, dir_;
  wchar_t old_[MAX_PATH + 1] = {};
};

TEST_F(WindowsFileSystemTest, LongChineseCurrentDirectoryAndTheExistenceTest) {
  const 文件系统 文件 = 真实文件系统();
  EXPECT_EQ(文件.分隔符, "\\");
  const Text 目录 = 文件.当前目录();
  EXPECT_EQ(W(目录), dir_);
  const Text 路径 = 目录 + 文件.分隔符 + 文件名;
  EXPECT_FALSE(文件.存在(路径));

  // a directory of the workbook's name passes as well as a file
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + W(路径)).c_str(), nullptr));
  EXPECT_TRUE(文件.存在(路径));
  RemoveDirectoryW((L"\\\\?\\" + W(路径)).c_str());
  HANDLE h = CreateFileW((L"\\\\?\\" + W(路径)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(文件.存在(路径));
  EXPECT_FALSE(文件.存在(路径 + "x"));
}

TEST_F(WindowsFileSystemTest, StartUpBuildsTheConnectionStringFromTheWholePath) {
  HANDLE h = CreateFileW((L"\\\\?\\" + dir_ + L"\\" + W(文件名)).c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  程序状态 状态;
  FakeControls 控件组;
  ScriptedDataSource 数据源;
  RecordingMessageBoxes 消息框;
  处理环境 环境{状态, 控件组, 数据源, 消息框};
  数据源.answer("select count(*) from [sheet1$]", ScriptedTable{{"Expr1000"}, {{3.0}}});
  EXPECT_EQ(启动(环境, 真实文件系统()), 启动结果::继续运行);
  EXPECT_TRUE(消息框.boxes.empty());
  ASSERT_FALSE(数据源.log.empty());
  EXPECT_EQ(W(数据源.log[0]), L"OpenWorkbook DBQ=" + dir_ + L"\\" + W(文件名) +
                                  L";DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False");
}

// Wine cannot start a program in a folder past 260 characters, so the real data source is tried here,
// after the process has moved there: the workbook is found, opened, counted, and a mark is saved.
TEST_F(WindowsFileSystemTest, TheRealDataSourceOpensCountsAndSavesThere) {
  const std::wstring workbook = L"\\\\?\\" + dir_ + L"\\" + W(文件名);
  ASSERT_TRUE(CopyFileW(W(VELUMIN_SAMPLE_WORKBOOK).c_str(), workbook.c_str(), TRUE));
  程序状态 状态;
  FakeControls 控件组;
  RecordingMessageBoxes 消息框;
  const std::unique_ptr<DataSource> 数据源 = MakeWorkbookDataSource();
  处理环境 环境{状态, 控件组, *数据源, 消息框};
  EXPECT_EQ(启动(环境, 真实文件系统()), 启动结果::继续运行);
  EXPECT_TRUE(消息框.boxes.empty()) << (消息框.boxes.empty() ? "" : TextToUtf8(消息框.boxes[0].text));
  EXPECT_GT(状态.已选总数, 0);
  EXPECT_EQ(控件组.text(控件::标签_已选数量), std::to_string(状态.已选总数));

  WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
  GetFileAttributesExW(workbook.c_str(), GetFileExInfoStandard, &before);
  EXPECT_TRUE(数据源->Execute("update [sheet1$] set 易忘词库 = 1 where 序号 = 1"));
  GetFileAttributesExW(workbook.c_str(), GetFileExInfoStandard, &after);
  EXPECT_NE(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0)
      << "the save did not reach the file";
  const RecordSetHandle 句柄 = 数据源->Query("select 易忘词库 from [sheet1$] where 序号 = 1");
  EXPECT_EQ(ValueToText(数据源->ReadField(句柄, 1)), "1");
  数据源->CloseRecordSet(句柄);
}

// The installer's Start-menu entry starts the program in %USERPROFILE%\Velumin: the folder the
// missing-workbook message names.
TEST(WindowsLearnersFolder, IsVeluminInTheProfile) {
  wchar_t saved[MAX_PATH + 1] = {};
  const bool had = GetEnvironmentVariableW(L"USERPROFILE", saved, MAX_PATH + 1) > 0;
  const struct {
    const wchar_t* profile;  // nullptr: unset
    Text 文件夹;
  } cases[] = {{L"C:\\users\\学生", "C:\\users\\学生\\Velumin"}, {L"D:\\", "D:\\Velumin"}, {nullptr, ""}};
  for (const auto& c : cases) {
    SetEnvironmentVariableW(L"USERPROFILE", c.profile);
    EXPECT_EQ(真实文件系统().学习文件夹(), c.文件夹);
  }
  SetEnvironmentVariableW(L"USERPROFILE", had ? saved : nullptr);
  EXPECT_NE(真实文件系统().菜单项.find("「开始」菜单"), Text::npos);
}

}  // namespace
}  // namespace velumin
