// One fuzz input is a workbook that the program opens, and it takes the program's own path: the
// file is written where the program would find it, opened in place by the embedded engine, counted
// with the start-up and library statements, a row looked up by its serial, marked and unmarked as
// the drill does (each a durable save), and the saved file opened again. The last bytes of the input
// choose the lesson range and the row. Bad input may be refused at any step; a crash, a sanitizer
// report, or a result that contradicts what was asked aborts. Run it with a memory limit and a
// per-input timeout, so that a blow-up of either counts as a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/startup_statements.h"
#include "core/conversions.h"
#include "core/encoding.h"
#include "drill/drill_statements.h"
#include "library/selection_statements.h"
#include "workbook/file/whole_file.h"
#include "workbook/source/xls_data_source.h"

namespace {

namespace fs = std::filesystem;
using namespace velumin;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  std::abort();
}

// A folder of this process's own, in memory where the system has one (every input is saved twice),
// removed when the process ends.
const fs::path& Folder() {
  struct Owned {
    fs::path path;
    Owned() {
      const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
      path = base / ("velumin-fuzz-program-" + std::to_string(std::random_device{}()));
      fs::create_directories(path);
    }
    ~Owned() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Owned folder;
  return folder.path;
}

Text Connection(const fs::path& file) {
  return "DBQ=" + Utf8ToText(file.string()) + ";DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False";
}

// The first field of a statement's first row, as text; nullopt when the statement fails.
std::optional<Text> First(DataSource& source, const Text& statement, const Text* field = nullptr) {
  const RecordSetHandle h = source.Query(statement);
  if (h == 0) return std::nullopt;
  const Text value = ValueToText(field ? source.ReadField(h, *field) : source.ReadField(h, 1));
  source.CloseRecordSet(h);
  return value;
}

// Up to 64 whole-number serials of the sheet, in sheet order.
std::vector<Text> Serials(DataSource& source) {
  std::vector<Text> out;
  const RecordSetHandle h = source.Query(Text("select ") + 语句::列_序号 + " from [sheet1$] where 1 = 1");
  if (h == 0) return out;
  for (int i = 0; i < 64; ++i, source.MoveNext(h)) {
    const FieldValue v = source.ReadField(h, 1);
    const auto* d = std::get_if<double>(&v);
    if (d == nullptr) {
      if (std::holds_alternative<std::monostate>(v)) break;  // past the last row
      continue;
    }
    if (*d >= 0 && *d < 1e9 && std::floor(*d) == *d) out.push_back(NumberToText(*d));
  }
  source.CloseRecordSet(h);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t choice[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && i < size; ++i) choice[i] = data[size - 1 - i];
  const fs::path file = Folder() / u8"新标准日本语初级词汇表.xls";  // UTF-8: this file compiles as GB18030
  xls::WriteWholeFile(file, std::span<const std::uint8_t>(data, size));

  XlsDataSource source;
  if (!source.OpenWorkbook(Connection(file))) return 0;
  const std::optional<Text> total = First(source, 语句::全部计数);
  if (!total) return 0;

  // The library's counts, the lesson range chosen by the input.
  const Text range = Text(语句::课文范围计数前缀) + NumberToText(choice[1] % 50) + 语句::课文范围计数中段 +
                     NumberToText(choice[2] % 50);
  for (const Text& count : {Text(语句::全部课程计数), Text(语句::上册计数), Text(语句::下册计数), range,
                            Text(语句::易忘词计数), Text(语句::全部课程计数) + 语句::单词条件,
                            range + 语句::短语条件}) {
    (void)First(source, count);
  }

  const std::vector<Text> serials = Serials(source);
  if (serials.empty()) return 0;
  const Text serial = serials[choice[0] % serials.size()];
  const Text word = Text(语句::单词语句前缀) + serial;
  const Text flag_column = 语句::列_易忘词库;
  if (!First(source, word)) return 0;

  // Mark, then unmark: each is saved, and what the table shows must be what was asked.
  for (const bool mark : {true, false}) {
    const Text statement = Text(mark ? 语句::加入易忘前缀 : 语句::删除易忘前缀) + serial;
    if (!source.Execute(statement)) return 0;  // refused (a formula cell, no such column ...): nothing saved
    if (source.RowsChanged().value_or(0) == 0) continue;
    const Text expected = mark ? "1" : "";
    const std::optional<Text> shown = First(source, word, &flag_column);
    if (shown != expected) Finding("the table does not show the update");

    // The saved file opens again and holds the same.
    XlsDataSource again;
    if (!again.OpenWorkbook(Connection(file))) Finding("the saved workbook does not open: " + TextToUtf8(again.LastError()));
    if (First(again, 语句::全部计数) != total) Finding("the saved workbook has another number of rows");
    if (First(again, word, &flag_column) != expected) Finding("the saved workbook does not hold the update");
  }
  return 0;
}
