// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup_preload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/control_names.h"
#include "core/encoding.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"
#include "workbook/file/whole_file.h"
#include "workbook/source/workbook_data_source.h"
#include "workbook/writer/xls_writer.h"

namespace velumin {
namespace {

using namespace std::chrono_literals;
using testing::FakeControls;
using testing::RecordingMessageBoxes;
using testing::ScriptedDataSource;
using testing::ScriptedTable;

constexpr char 计数[] = "select count(*) from [sheet1$]";

// A scripted data source that notes the thread of every call and any two calls at once, and holds
// OpenWorkbook until the test lets it go (or throws there).
class GatedDataSource : public ScriptedDataSource {
 public:
  using ScriptedDataSource::ReadField;
  bool OpenWorkbook(const Text& connection) override {
    Enter();
    priority_in_open = 本线程优先级();
    {
      std::unique_lock lock(mutex_);
      started_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    }
    if (throws) {
      Leave();
      throw std::runtime_error("the disk went away");
    }
    const bool ok = ScriptedDataSource::OpenWorkbook(connection);
    Leave();
    return ok;
  }
  RecordSetHandle Query(const Text& statement) override {
    Enter();
    const RecordSetHandle h = ScriptedDataSource::Query(statement);
    Leave();
    return h;
  }
  FieldValue ReadField(RecordSetHandle handle, int field) override {
    Enter();
    FieldValue v = ScriptedDataSource::ReadField(handle, field);
    Leave();
    return v;
  }
  void CloseRecordSet(RecordSetHandle handle) override {
    Enter();
    ScriptedDataSource::CloseRecordSet(handle);
    Leave();
  }

  bool WaitUntilStarted() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return started_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::set<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

  std::atomic<int> overlaps{0};
  bool throws = false;
  int priority_in_open = 0;  // read by the test after the wait

 private:
  void Enter() {
    if (busy_.fetch_add(1) != 0) ++overlaps;
    std::lock_guard lock(mutex_);
    threads_.insert(std::this_thread::get_id());
  }
  void Leave() { busy_.fetch_sub(1); }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, released_ = false;
  std::set<std::thread::id> threads_;
  std::atomic<int> busy_{0};
};

struct Preload : ::testing::Test {
  程序状态 状态;
  FakeControls 控件组;
  RecordingMessageBoxes 消息框;
  bool 有工作簿 = true;
  文件系统 文件{[] { return Text("/d"); }, [this](const Text&) { return 有工作簿; }};
};

// The work starts by itself, on another thread, while this one goes on (the window being built);
// the window's start-up waits for it and ends exactly as start-up in one go does.
TEST_F(Preload, LoadsOnAnotherThreadWhileTheWindowIsBuilt) {
  const struct {
    bool 有工作簿;
    启动结果 结果;
    size_t 框数;
    Text 标签;
  } 例子[] = {
      {true, 启动结果::继续运行, 0, "583"},
      {false, 启动结果::结束程序, 1, ""},
  };
  for (const auto& e : 例子) {
    SCOPED_TRACE(e.有工作簿);
    有工作簿 = e.有工作簿;
    消息框.boxes.clear();
    控件组.setText(控件::标签_已选数量, "");
    auto 源 = std::make_unique<GatedDataSource>();
    GatedDataSource& 门 = *源;
    门.answer(计数, ScriptedTable{{"Expr1000"}, {{583.0}}});
    预先启动 预载(std::move(源), 文件);
    // Let go on every way out, before the preload waits for its work: a failing case cannot hang.
    struct Release {
      GatedDataSource& 门;
      ~Release() { 门.Release(); }
    } release{门};
    if (e.有工作簿) {
      ASSERT_TRUE(门.WaitUntilStarted()) << "the workbook was not opened before the wait";
      控件组.setText(控件::标签4, "the window is being built");  // meanwhile, on this thread
      EXPECT_TRUE(门.log.empty());                               // held in OpenWorkbook
      门.Release();
    }
    处理环境 环境{状态, 控件组, 预载.数据源(), 消息框};
    EXPECT_EQ(预载.启动(环境), e.结果);
    EXPECT_EQ(消息框.boxes.size(), e.框数);
    EXPECT_EQ(控件组.text(控件::标签_已选数量), e.标签);
    EXPECT_EQ(门.overlaps.load(), 0);
    if (e.有工作簿) {
      EXPECT_EQ(门.log.size(), 4u);  // open, count, read, close: all before the wait returned
      EXPECT_EQ(门.openRecordSets(), 0u);
      const auto 线程 = 门.Threads();
      ASSERT_EQ(线程.size(), 1u);
      EXPECT_NE(*线程.begin(), std::this_thread::get_id());
      // The load gave way while the window was being built.
      EXPECT_LT(门.priority_in_open, 本线程优先级());
      // From here on the window's thread has the data source to itself.
      EXPECT_NE(预载.数据源().Query(计数), 0);
    } else {
      EXPECT_TRUE(门.log.empty());
    }
  }
}

TEST_F(Preload, AnExceptionOfTheWorkComesOutOfStartUp) {
  auto 源 = std::make_unique<GatedDataSource>();
  源->throws = true;
  源->Release();
  预先启动 预载(std::move(源), 文件);
  处理环境 环境{状态, 控件组, 预载.数据源(), 消息框};
  EXPECT_THROW(预载.启动(环境), std::runtime_error);
  EXPECT_TRUE(消息框.boxes.empty());
}

// The real engine, opened on the worker while this thread converts texts as the window's build
// does, then used from this thread: under ThreadSanitizer this shows that nothing the two share races.
TEST_F(Preload, RealWorkbookOpensOnTheWorkerAndServesTheWindow) {
  const auto 目录 =
      std::filesystem::temp_directory_path() /
      ("velumin-preload-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(目录);
  // The writer takes UTF-8; this file's literals are GB18030.
  auto u8 = [](const Text& text) { return TextToUtf8(text); };
  auto 路径 = [](const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  };
  xls::WriterSheet 表;
  表.rows.push_back({u8("序号"), u8("所属课文"), u8("假名"), u8("日文"), u8("词性"), u8("中文"),
                     u8("词语分类"), u8("易忘词库")});
  for (int i = 1; i <= 300; ++i)
    表.rows.push_back({double(i), double(1 + i % 48), u8("かな"), u8("仮名"), u8("名"), u8("假名"),
                       u8("单词"), std::monostate{}});
  xls::WriteWholeFile(目录 / 路径(u8("新标准日本语初级词汇表.xls")), xls::WriteXls({表}));
  {
    const std::u8string 目录名 = 目录.u8string();
    文件系统 真实{[&] { return Utf8ToText(std::string(目录名.begin(), 目录名.end())); },
                  [](const Text&) { return true; },
                  Text(1, static_cast<char>(std::filesystem::path::preferred_separator))};
    预先启动 预载(MakeWorkbookDataSource(), 真实);
    size_t 字节 = 0;
    for (int i = 0; i < 2000; ++i) 字节 += Utf8ToText("背默进度 第" + std::to_string(i) + "个").size();
    EXPECT_GT(字节, 0u);
    处理环境 环境{状态, 控件组, 预载.数据源(), 消息框};
    EXPECT_EQ(预载.启动(环境), 启动结果::继续运行);
    EXPECT_TRUE(消息框.boxes.empty()) << (消息框.boxes.empty() ? "" : TextToUtf8(消息框.boxes[0].text));
    EXPECT_EQ(控件组.text(控件::标签_已选数量), "300");
    const RecordSetHandle h = 预载.数据源().Query("select 序号 from [sheet1$] where 序号 = 7");
    ASSERT_NE(h, 0);
    EXPECT_EQ(预载.数据源().ReadField(h, 1), FieldValue(7.0));
    预载.数据源().CloseRecordSet(h);
  }
  std::filesystem::remove_all(目录);
}

}  // namespace
}  // namespace velumin
