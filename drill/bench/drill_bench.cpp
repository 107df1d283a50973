// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whole-course selection and a sequential drill on a 3,000-row workbook, through the real engine.
// Build with -DCMAKE_BUILD_TYPE=Release -DVELUMIN_BENCHMARKS=ON.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/control_names.h"
#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "drill/drill_building.h"
#include "library/selection.h"
#include "testing/fake_controls.h"
#include "testing/recording_message_boxes.h"
#include "workbook/source/workbook_data_source.h"
#include "workbook/writer/xls_writer.h"

namespace velumin {
namespace {

namespace fs = std::filesystem;
constexpr int 行数 = 3000;

// A course of 48 lessons with 3,000 words, as the real workbook is laid out.
struct 工作台 {
  工作台() {
    目录 = fs::temp_directory_path() / ("velumin-drill-bench-" + std::to_string(::getpid()));
    fs::create_directories(目录 / "odbc");
    ::setenv("ODBCSYSINI", (目录 / "odbc").c_str(), 1);
    ::setenv("ODBCINI", (目录 / "odbc" / "odbc.ini").c_str(), 1);
    xls::WriterSheet sheet;
    sheet.rows.push_back({TextToUtf8("序号"), TextToUtf8("所属课文"), TextToUtf8("假名"), TextToUtf8("日文"),
                          TextToUtf8("词性"), TextToUtf8("中文"), TextToUtf8("词语分类"),
                          TextToUtf8("易忘词库")});
    for (int i = 0; i < 行数; ++i) {
      const std::string n = std::to_string(i);
      sheet.rows.push_back({static_cast<double>(i + 1), static_cast<double>(i * 48 / 行数 + 1),
                            TextToUtf8("かなかな") + n, TextToUtf8("日本語") + n, TextToUtf8("名"),
                            TextToUtf8("中文意思") + n, TextToUtf8(i % 4 ? "单词" : "短语"),
                            i % 10 ? xls::WriterCell{} : xls::WriterCell{std::string("1")}});
    }
    const auto bytes = xls::WriteXls({sheet});
    const fs::path 文件 = 目录 / fs::path(TextToUtf8(语句::工作簿文件名));
    std::ofstream(文件, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!数据源->OpenWorkbook(语句::连接串前缀 + Utf8ToText(文件.string()) + 语句::连接串后缀))
      throw std::runtime_error("workbook did not open: " + TextToUtf8(数据源->LastError()));
    控件.select(控件::单选框_显示假名);
  }
  ~工作台() { fs::remove_all(目录); }

  void 检查(benchmark::State& state, std::size_t 词数) {
    if (!消息框.boxes.empty()) state.SkipWithError(TextToUtf8(消息框.boxes.front().text).c_str());
    if (状态.背默词表.size() != 词数) state.SkipWithError("drill has the wrong size");
  }

  fs::path 目录;
  testing::FakeControls 控件;
  std::unique_ptr<DataSource> 数据源 = MakeWorkbookDataSource();
  testing::RecordingMessageBoxes 消息框;
  程序状态 状态;
  处理环境 环境{状态, 控件, *数据源, 消息框};
};

工作台& 台() {
  static 工作台 t;
  return t;
}

// The click of 选词库 (whole course), then the click of 背默 (sequential).
void BM_SelectWholeCourseThenDrill(benchmark::State& state) {
  工作台& t = 台();
  for (auto _ : state) {
    选词库(t.环境);
    背默(t.环境);
  }
  t.检查(state, 行数);
  state.SetItemsProcessed(state.iterations() * 行数);
}
BENCHMARK(BM_SelectWholeCourseThenDrill)->Unit(benchmark::kMillisecond);

// The click of 选词库 alone.
void BM_SelectWholeCourse(benchmark::State& state) {
  工作台& t = 台();
  for (auto _ : state) 选词库(t.环境);
  if (t.状态.已选序号.size() != 行数) state.SkipWithError("selection has the wrong size");
}
BENCHMARK(BM_SelectWholeCourse)->Unit(benchmark::kMillisecond);

// The click of 背默 alone, on a whole-course selection: 3,000 word statements.
void BM_SequentialDrill(benchmark::State& state) {
  工作台& t = 台();
  选词库(t.环境);
  for (auto _ : state) 背默(t.环境);
  t.检查(state, 行数);
}
BENCHMARK(BM_SequentialDrill)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velumin

BENCHMARK_MAIN();
