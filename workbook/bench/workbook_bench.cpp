// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The workbook engine against its goals, on generated vocabulary workbooks and the bundled sample:
//   open + load 50,000 rows            <= 1.5x FreeXL reading every cell of the same file
//   open + load 3,000 rows             <= 1.5x FreeXL (the fixed costs of a small workbook); the
//                                      sample (583 words) beside it
//   peak memory of that load           <= 24 MiB above the empty process (separate probe process)
//   3,000 word statements, 8 fields    < 30 ms in all, rows in sheet order
//   one flag update with durable save  <= 2.3x copying the 3,000-row file and fsyncing the copy (two
//                                      flushes, the file's and the folder's, are the floor)
// The ratios against the goals come from interleaved pairs (ours, then the reference, by turns which
// goes first), so that other work on the machine slows both sides of a pair alike; the Google
// Benchmark runs before them show each operation alone.
// The files live in VELUMIN_BENCH_DIR, or in a fresh folder under the current one (a real disk,
// so fsync costs what it costs for the user).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <freexl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/conversions.h"
#include "core/encoding.h"
#include "drill/drill_statements.h"
#include "workbook/bench/bench_fixture.h"
#include "workbook/source/workbook_data_source.h"

namespace {

namespace fs = std::filesystem;
using namespace velumin;

constexpr int kLargeRows = 50000;
constexpr int kSmallRows = 3000;
constexpr int kStatements = 3000;

fs::path g_folder;
std::string g_large, g_small, g_sample;
bench::VocabularyWorkbook g_large_book, g_small_book;

// The workbooks of the load benchmarks, by the benchmark's argument.
const std::string& LoadFile(int64_t which) { return which == 0 ? g_sample : which == 1 ? g_small : g_large; }

std::unique_ptr<DataSource> Open(const std::string& path) {
  auto source = MakeWorkbookDataSource();
  if (!source->OpenWorkbook(bench::ConnectionFor(path))) {
    std::cerr << "cannot open " << path << ": " << TextToUtf8(source->LastError()) << "\n";
    std::exit(1);
  }
  return source;
}

// ---- (a) open + load, against FreeXL --------------------------------------------------------------

bool EngineOpenAndLoad(const std::string& path) {
  auto source = MakeWorkbookDataSource();
  const bool opened = source->OpenWorkbook(bench::ConnectionFor(path));
  benchmark::DoNotOptimize(source.get());
  return opened;
}

// Every cell of the first sheet through FreeXL; the number of rows it saw, 0 when it failed.
unsigned FreeXLReadEveryCell(const std::string& path) {
  const void* handle = nullptr;
  if (freexl_open(path.c_str(), &handle) != FREEXL_OK || !handle) return 0;
  unsigned rows = 0;
  unsigned short columns = 0;
  freexl_select_active_worksheet(handle, 0);
  freexl_worksheet_dimensions(handle, &rows, &columns);
  size_t touched = 0;
  for (unsigned r = 0; r < rows; ++r)
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value;
      if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) continue;
      if (value.type == FREEXL_CELL_SST_TEXT || value.type == FREEXL_CELL_TEXT)
        touched += value.value.text_value[0] != 0;
      else if (value.type == FREEXL_CELL_DOUBLE)
        touched += value.value.double_value > 0;
      else if (value.type == FREEXL_CELL_INT)
        touched += value.value.int_value > 0;
    }
  benchmark::DoNotOptimize(touched);
  freexl_close(handle);
  return rows;
}

void BM_EngineOpenAndLoad(benchmark::State& state) {
  for (auto _ : state)
    if (!EngineOpenAndLoad(LoadFile(state.range(0)))) state.SkipWithError("open failed");
}

void BM_FreeXLReadEveryCell(benchmark::State& state) {
  for (auto _ : state)
    if (FreeXLReadEveryCell(LoadFile(state.range(0))) == 0) {
      state.SkipWithError("freexl_open failed");
      break;
    }
}

// ---- (b) 3,000 word statements ---------------------------------------------------------------------

void BM_WordStatements(benchmark::State& state) {
  const bool large = state.range(0) == kLargeRows;
  const auto& book = large ? g_large_book : g_small_book;
  auto source = Open(large ? g_large : g_small);
  std::mt19937 random(42);
  std::vector<Text> statements;
  std::vector<double> serials;
  for (int i = 0; i < kStatements; ++i) {
    double serial = book.serials[random() % book.serials.size()];
    serials.push_back(serial);
    statements.push_back(Text(语句::单词语句前缀) + NumberToText(serial));
  }
  for (auto _ : state) {
    for (int i = 0; i < kStatements; ++i) {
      RecordSetHandle h = source->Query(statements[i]);
      Text fields[8];
      for (int f = 0; f < 8; ++f) fields[f] = ValueToText(source->ReadField(h, f + 1));
      source->CloseRecordSet(h);
      if (fields[0] != NumberToText(serials[i])) {
        state.SkipWithError("a word statement gave the wrong row");
        return;
      }
      benchmark::DoNotOptimize(fields);
    }
  }
}

// Rows come in sheet order, whatever an index would prefer: a range over 序号 (which the sheet does
// not hold in order) gives the sheet's own sequence, and two rows of one serial come first to last.
bool RowsInSheetOrder() {
  auto source = Open(g_large);
  RecordSetHandle h = source->Query("select * from [sheet1$] where 序号 >= 1");
  for (double expected : g_large_book.serials) {
    if (source->ReadField(h, 1) != FieldValue(expected)) return false;
    source->MoveNext(h);
  }
  source->CloseRecordSet(h);
  for (double serial : g_large_book.duplicated) {
    h = source->Query(Text(语句::单词语句前缀) + NumberToText(serial));
    std::vector<std::string> kana;
    for (int i = 0; i < 2; ++i, source->MoveNext(h))
      kana.push_back(TextToUtf8(ValueToText(source->ReadField(h, 3))));
    source->CloseRecordSet(h);
    // The first row of the serial in the sheet is the earlier of the two.
    size_t first = 0;
    while (g_large_book.serials[first] != serial) ++first;
    if (kana[0] != g_large_book.kana[first] || kana[1] != g_large_book.kana[first + 1]) return false;
  }
  return true;
}

// ---- (c) a durable flag update, against copy + fsync -------------------------------------------------

void BM_FlagUpdateDurableSave(benchmark::State& state) {
  const fs::path copy = g_folder / "update.xls";
  fs::copy_file(g_small, copy, fs::copy_options::overwrite_existing);
  auto source = Open(copy.string());
  bool set = true;
  for (auto _ : state) {
    // Set and clear by turns, so every update after the first changes the cell.
    Text statement = Text(set ? 语句::加入易忘前缀 : 语句::删除易忘前缀) + "7";
    if (!source->Execute(statement)) {
      state.SkipWithError("update failed");
      break;
    }
    set = !set;
  }
}

// Until the folder holds no save's temporary file: a save removes the version it replaced after it
// returns.
void WaitForNoTemporaryFile(const fs::path& folder) {
  for (int i = 0; i < 1000; ++i) {
    bool found = false;
    for (const auto& e : fs::directory_iterator(folder))
      found = found || e.path().filename().string().find(".~velumin-save-") != std::string::npos;
    if (!found) return;
    usleep(100);
  }
}

// One copy of the 3,000-row file with its fsync; the copy is removed outside the timing.
bool CopyAndFsync(const fs::path& copy, std::vector<char>& buffer) {
  int in = open(g_small.c_str(), O_RDONLY);
  int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  bool ok = in >= 0 && out >= 0;
  if (ok)
    for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;)
      ok = ok && write(out, buffer.data(), static_cast<size_t>(n)) == n;
  if (out >= 0) {
    ok = ok && fsync(out) == 0;
    close(out);
  }
  if (in >= 0) close(in);
  return ok;
}

void BM_CopyAndFsync(benchmark::State& state) {
  const fs::path copy = g_folder / "copy.xls";
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    if (!CopyAndFsync(copy, buffer)) {
      state.SkipWithError("cannot copy");
      break;
    }
    state.PauseTiming();
    fs::remove(copy);
    state.ResumeTiming();
  }
}

// 0: the sample, 1: 3,000 rows, 2: 50,000 rows
BENCHMARK(BM_EngineOpenAndLoad)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_FreeXLReadEveryCell)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_WordStatements)->Arg(kSmallRows)->Arg(kLargeRows)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FlagUpdateDurableSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CopyAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Runs the memory probe on the large file; its peak above its own start, in KiB.
long PeakKib(const char* mode) {
  std::string command = std::string(VELUMIN_MEMORY_PROBE) + " " + mode + " '" + g_large + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long kib = -1;
  if (std::fscanf(pipe, "peak_kib=%ld", &kib) != 1) kib = -1;
  return pclose(pipe) == 0 ? kib : -1;
}

// ---- the goals: interleaved pairs ---------------------------------------------------------------------

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Pairs {
  double ours_wall = -1, theirs_wall = -1, ratio_wall = -1, ratio_cpu = -1;  // medians; ms and ratios
  bool ok = true;
};

// Ours and theirs by turns, which goes first alternating, for about `seconds` (at least 15 pairs);
// the medians of the times and of each pair's ratio. `ours` and `theirs` return false on failure;
// `between` runs untimed after each pair, `settle` untimed after each side (so that work one side
// leaves running behind it, such as a save's removal of its old version, does not fall into the
// other side's time).
template <class Ours, class Theirs, class Between = void (*)(), class Settle = void (*)()>
Pairs Interleaved(
    double seconds, Ours ours, Theirs theirs, Between between = [] {}, Settle settle = [] {}) {
  std::vector<double> ours_wall, theirs_wall, ratio_wall, ratio_cpu;
  Pairs result;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int i = 0; result.ok && (i < 15 || std::chrono::steady_clock::now() < end); ++i) {
    double wall[2], cpu[2];
    for (int k = 0; k < 2; ++k) {
      const int side = (i + k) % 2;  // 0: ours
      const auto w0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      result.ok = result.ok && (side == 0 ? ours() : theirs());
      cpu[side] = ThreadCpuMs() - c0;
      wall[side] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
      settle();
    }
    between();
    ours_wall.push_back(wall[0]);
    theirs_wall.push_back(wall[1]);
    ratio_wall.push_back(wall[0] / wall[1]);
    ratio_cpu.push_back(cpu[0] / cpu[1]);
  }
  result.ours_wall = Median(ours_wall);
  result.theirs_wall = Median(theirs_wall);
  result.ratio_wall = Median(ratio_wall);
  result.ratio_cpu = Median(ratio_cpu);
  return result;
}

// Keeps each run's wall and CPU time (ms per iteration) of the word statements.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};  // in ms
  }
  struct Times {
    double wall = -1, cpu = -1;
  };
  std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* dir = std::getenv("VELUMIN_BENCH_DIR");
  std::string pattern = (fs::path(dir ? dir : ".") / "velumin-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_folder = fs::absolute(pattern);
  g_large = (g_folder / "large.xls").string();
  g_small = (g_folder / "small.xls").string();
  g_sample = (g_folder / "sample.xls").string();
  g_large_book = bench::WriteVocabularyWorkbook(g_large, kLargeRows);
  g_small_book = bench::WriteVocabularyWorkbook(g_small, kSmallRows);
  fs::copy_file(fs::path(u8"" VELUMIN_SAMPLE_WORKBOOK), g_sample);  // this file's narrow literals are GB18030
  std::cout << "large: " << fs::file_size(g_large) << " bytes, " << kLargeRows
            << " rows x 8 columns; small: " << fs::file_size(g_small) << " bytes, " << kSmallRows
            << " rows; sample: " << fs::file_size(g_sample) << " bytes\n";

  const bool ordered = RowsInSheetOrder();
  std::cout << "rows in sheet order: " << (ordered ? "yes" : "NO") << "\n";

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf(
      "\nAgainst the goals: interleaved pairs, medians (ours / theirs in wall ms; ratio by wall and by "
      "CPU)\n");
  bool ok = ordered;
  const struct {
    const char* name;
    const std::string& file;
  } loads[] = {{"sample (583 words)", g_sample}, {"3,000 rows", g_small}, {"50,000 rows", g_large}};
  for (const auto& load : loads) {
    const Pairs p = Interleaved(
        5, [&] { return EngineOpenAndLoad(load.file); }, [&] { return FreeXLReadEveryCell(load.file) > 0; });
    ok = ok && p.ok;
    std::printf("  open + load, %-19s %7.2f / %7.2f FreeXL   ratio %.2f / CPU %.2f (goal <= 1.5)\n",
                load.name, p.ours_wall, p.theirs_wall, p.ratio_wall, p.ratio_cpu);
  }
  {
    const fs::path update_copy = g_folder / "update.xls", copy = g_folder / "copy.xls";
    fs::copy_file(g_small, update_copy, fs::copy_options::overwrite_existing);
    auto source = Open(update_copy.string());
    std::vector<char> buffer(1 << 16);
    bool set = true;
    const Pairs p = Interleaved(
        8,
        [&] {
          set = !set;
          return source->Execute(Text(set ? 语句::加入易忘前缀 : 语句::删除易忘前缀) + "7");
        },
        [&] { return CopyAndFsync(copy, buffer); }, [&] { fs::remove(copy); },
        [&] { WaitForNoTemporaryFile(g_folder); });
    ok = ok && p.ok;
    std::printf("  flag update with durable save %7.2f / %7.2f copy + fsync   ratio %.2f (goal <= 2.3)\n",
                p.ours_wall, p.theirs_wall, p.ratio_wall);
  }

  const long engine_kib = PeakKib("engine"), freexl_kib = PeakKib("freexl");
  auto ms = [&](const std::string& prefix) {
    for (const auto& [name, value] : reporter.times)
      if (name.rfind(prefix, 0) == 0) return value;
    return SummaryReporter::Times{};
  };
  const auto words_small = ms("BM_WordStatements/3000/"), words_large = ms("BM_WordStatements/50000/");
  std::printf(
      "  peak memory of the 50,000-row load: %.1f MiB above the empty process (goal <= 24); FreeXL: %.1f "
      "MiB\n",
      engine_kib / 1024.0, freexl_kib / 1024.0);
  std::printf(
      "  3,000 word statements: %.2f / %.2f on 3,000 rows, %.2f / %.2f on 50,000 rows wall / CPU ms "
      "(goal < 30); in sheet order: %s\n",
      words_small.wall, words_small.cpu, words_large.wall, words_large.cpu, ordered ? "yes" : "NO");

  fs::remove_all(g_folder);
  return ok ? 0 : 1;
}
