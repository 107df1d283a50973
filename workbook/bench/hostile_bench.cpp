// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Workbooks made to cost time or memory out of proportion to their size, each against a plain
// workbook of the same size, side by side in one run:
//   - the peak memory of opening and loading a workbook whose one long shared string is shown by
//     5,000 cells (the memory probe, a process per load);
//   - the time of one durable save of a workbook whose chart sheet is listed 50,000 times;
//   - the time of one mark on workbooks whose chart sheets nest inside each other, at two depths;
//   - the peak memory of loading workbooks whose cell records repeat the same cells, at two sizes.
//   velumin_hostile_bench [SAVES]   (files in VELUMIN_BENCH_DIR, else a fresh folder here)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "workbook/bench/bench_fixture.h"
#include "workbook/biff/tests/hostile_streams.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/file/whole_file.h"
#include "workbook/source/workbook_data_source.h"

namespace {

namespace fs = std::filesystem;
using namespace velumin;
using xls::testing::Bytes;

std::uintmax_t WriteWorkbook(const fs::path& path, const Bytes& stream) {
  xls::WriteWholeFile(path, xls::CompoundFile::Build({{"Workbook", stream}}));
  return fs::file_size(path);
}

// The plain stream whose file comes closest to `size` bytes.
Bytes PlainOfSize(std::uintmax_t size) {
  const Bytes first = xls::testing::PlainStream(size);
  const std::uintmax_t got = xls::CompoundFile::Build({{"Workbook", first}}).size();
  return xls::testing::PlainStream(static_cast<std::size_t>(static_cast<double>(size) * size / got));
}

long PeakKib(const fs::path& file, bool* refused) {
  const std::string command = std::string(VELUMIN_MEMORY_PROBE) + " engine '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long kib = -1;
  if (std::fscanf(pipe, "peak_kib=%ld", &kib) != 1) kib = -1;
  *refused = pclose(pipe) != 0;
  return kib;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

std::unique_ptr<DataSource> Open(const fs::path& path) {
  auto source = MakeWorkbookDataSource();
  if (!source->OpenWorkbook(bench::ConnectionFor(path.string()))) {
    std::cerr << "cannot open " << path << ": " << TextToUtf8(source->LastError()) << "\n";
    std::exit(1);
  }
  return source;
}

}  // namespace

int main(int argc, char** argv) {
  const int saves = argc > 1 ? std::atoi(argv[1]) : 5;
  const char* dir = std::getenv("VELUMIN_BENCH_DIR");
  std::string pattern = (fs::path(dir ? dir : ".") / "velumin-hostile-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = fs::absolute(pattern);

  const fs::path shared = folder / "shared.xls", shared_plain = folder / "shared_plain.xls";
  const auto shared_size = WriteWorkbook(shared, xls::testing::SharedStringStream(5000));
  const auto shared_plain_size = WriteWorkbook(shared_plain, PlainOfSize(shared_size));
  bool shared_refused = false, plain_refused = false;
  const long shared_kib = PeakKib(shared, &shared_refused);
  const long plain_kib = PeakKib(shared_plain, &plain_refused);
  std::printf(
      "shared string x 5,000 cells (%ju bytes): peak %.1f MiB%s; plain (%ju bytes): %.1f MiB%s; ratio %.2f\n",
      shared_size, shared_kib / 1024.0, shared_refused ? " (refused)" : "", shared_plain_size,
      plain_kib / 1024.0, plain_refused ? " (refused)" : "", static_cast<double>(shared_kib) / plain_kib);
  std::fflush(stdout);

  const fs::path chart = folder / "chart.xls", chart_plain = folder / "chart_plain.xls";
  const auto chart_size = WriteWorkbook(chart, xls::testing::ListedChartStream(50000));
  const auto chart_plain_size = WriteWorkbook(chart_plain, PlainOfSize(chart_size));
  auto a = Open(chart), b = Open(chart_plain);
  std::vector<double> ta, tb;
  for (int i = 0; i < saves; ++i) {
    // Set and clear by turns, so every save changes the cell; the two files take turns.
    const Text statement = i % 2 == 0 ? "update [sheet1$] set flag = '1' where n = 2"
                                      : "update [sheet1$] set flag = '' where n = 2";
    for (auto* side : {&a, &b}) {
      const auto start = std::chrono::steady_clock::now();
      if (!(*side)->Execute(statement)) {
        std::cerr << "save failed: " << TextToUtf8((*side)->LastError()) << "\n";
        return 1;
      }
      const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
      (side == &a ? ta : tb).push_back(ms.count());
    }
  }
  std::printf(
      "save, chart sheet listed 50,000 times (%ju bytes): median %.1f ms; plain (%ju bytes): %.1f ms; "
      "ratio %.2f (%d saves each)\n",
      chart_size, Median(ta), chart_plain_size, Median(tb), Median(ta) / Median(tb), saves);
  a.reset();
  b.reset();

  // One mark (the program's update) each, the nested file first: what it took and what it said.
  for (const int depth : {10000, 20000}) {
    const fs::path nested = folder / "nested.xls", plain = folder / "nested_plain.xls";
    const auto nested_size = WriteWorkbook(nested, xls::testing::NestedChartStream(depth));
    const auto plain_size = WriteWorkbook(plain, PlainOfSize(nested_size));
    double ms[2];
    bool saved[2];
    int k = 0;
    for (const fs::path& file : {nested, plain}) {
      auto source = Open(file);
      const auto start = std::chrono::steady_clock::now();
      saved[k] = source->Execute("update [sheet1$] set flag = '1' where n = 2");
      ms[k++] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("mark, %d nested chart sheets (%ju bytes): %.1f ms (%s); plain (%ju bytes): %.1f ms (%s)\n",
                depth, nested_size, ms[0], saved[0] ? "saved" : "refused", plain_size, ms[1],
                saved[1] ? "saved" : "refused");
    std::fflush(stdout);
  }

  for (const int repeats : {1000, 2000}) {
    const fs::path repeated = folder / "repeated.xls", plain = folder / "repeated_plain.xls";
    const auto repeated_size = WriteWorkbook(repeated, xls::testing::RepeatedCellStream(repeats));
    const auto plain_size = WriteWorkbook(plain, PlainOfSize(repeated_size));
    bool r1 = false, r2 = false;
    const long kib = PeakKib(repeated, &r1), plain_kib = PeakKib(plain, &r2);
    std::printf(
        "load, %d MULRK records over the same 256 cells (%ju bytes): peak %.1f MiB%s; plain (%ju bytes): "
        "%.1f MiB%s\n",
        repeats, repeated_size, kib / 1024.0, r1 ? " (refused)" : "", plain_size, plain_kib / 1024.0,
        r2 ? " (refused)" : "");
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return 0;
}
