// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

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
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/conversions.h"
#include "core/encoding.h"
#include "workbook/file/whole_file.h"
#include "workbook/source/xls_data_source.h"
#if VELUMIN_STATEMENT_HEADERS
#include "app/startup_statements.h"
#include "drill/drill_statements.h"
#include "library/selection_statements.h"
#endif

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
  const std::u8string utf8 = file.u8string();
  return "DBQ=" + Utf8ToText(std::string(utf8.begin(), utf8.end())) +
         ";DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False";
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
std::vector<Text> Serials(DataSource& source, const Text& serial_column) {
  std::vector<Text> out;
  const RecordSetHandle h = source.Query("select " + serial_column + " from [sheet1$] where 1 = 1");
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

// The program's statements. Clang, which libFuzzer needs, cannot compile narrow literals as GB18030,
// so they are spelt here in UTF-8 and converted; the GCC build (the regression run under ctest)
// holds every one to the program's own constant.
struct Statements {
  Text startup_count, all, first_volume, second_volume, range_from, range_to, forgotten, words, phrases;
  Text word, mark, unmark, serial_column, flag_column;
};

Text U8(const char8_t* s) { return Utf8ToText(reinterpret_cast<const char*>(s)); }

const Statements& Program() {
  static const Statements s = [] {
    Statements t{U8(u8"select count(*) from [sheet1$]"),
                 U8(u8"select count(*) from [sheet1$] where 1 = 1"),
                 U8(u8"select count(*) from [sheet1$] where 所属课文 < 25"),
                 U8(u8"select count(*) from [sheet1$] where 所属课文 > 24"),
                 U8(u8"select count(*) from [sheet1$] where 所属课文 >= "),
                 U8(u8" and 所属课文 <= "),
                 U8(u8"select count(*) from [sheet1$] where 易忘词库 = '1'"),
                 U8(u8" and 词语分类 = '单词'"),
                 U8(u8" and 词语分类 = '短语'"),
                 U8(u8"select * from [sheet1$] where 序号 = "),
                 U8(u8"update [sheet1$] set 易忘词库 = 1 where 序号 = "),
                 U8(u8"update [sheet1$] set 易忘词库 = '' where 序号 = "),
                 U8(u8"序号"),
                 U8(u8"易忘词库")};
#if VELUMIN_STATEMENT_HEADERS
    namespace 语 = velumin::语句;
    const Text program[] = {语::全部计数,         语::全部课程计数,     语::上册计数,     语::下册计数,
                            语::课文范围计数前缀, 语::课文范围计数中段, 语::易忘词计数,   语::单词条件,
                            语::短语条件,         语::单词语句前缀,     语::加入易忘前缀, 语::删除易忘前缀,
                            语::列_序号,          语::列_易忘词库};
    const Text mine[] = {t.startup_count, t.all,       t.first_volume,  t.second_volume, t.range_from,
                         t.range_to,      t.forgotten, t.words,         t.phrases,       t.word,
                         t.mark,          t.unmark,    t.serial_column, t.flag_column};
    for (std::size_t i = 0; i < std::size(mine); ++i) {
      if (mine[i] != program[i]) Finding("statement " + std::to_string(i) + " is not the program's");
    }
#endif
    return t;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t choice[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && i < size; ++i) choice[i] = data[size - 1 - i];
  const fs::path file = Folder() / u8"新标准日本语初级词汇表.xls";  // UTF-8: this file compiles as GB18030
  xls::WriteWholeFile(file, std::span<const std::uint8_t>(data, size));

  XlsDataSource source;
  if (!source.OpenWorkbook(Connection(file))) return 0;
  const Statements& st = Program();
  const std::optional<Text> total = First(source, st.startup_count);
  if (!total) return 0;

  // The library's counts, the lesson range chosen by the input.
  const Text range =
      st.range_from + NumberToText(choice[1] % 50) + st.range_to + NumberToText(choice[2] % 50);
  for (const Text& count : {st.all, st.first_volume, st.second_volume, range, st.forgotten, st.all + st.words,
                            range + st.phrases}) {
    (void)First(source, count);
  }

  const std::vector<Text> serials = Serials(source, st.serial_column);
  if (serials.empty()) return 0;
  const Text serial = serials[choice[0] % serials.size()];
  const Text word = st.word + serial;
  const Text& flag_column = st.flag_column;
  if (!First(source, word)) return 0;
  // An unmarked cell reads as its column's empty value: 0 in a numeric column, else the empty text.
  bool numeric = false;
  if (const RecordSetHandle h = source.Query(word)) {
    numeric = std::holds_alternative<double>(source.ReadField(h, flag_column));
    source.CloseRecordSet(h);
  }

  // Mark, then unmark: each is saved, and what the table shows must be what was asked.
  for (const bool mark : {true, false}) {
    const Text statement = (mark ? st.mark : st.unmark) + serial;
    if (!source.Execute(statement)) return 0;  // refused (a formula cell, no such column ...): nothing saved
    if (source.RowsChanged().value_or(0) == 0) continue;
    const Text expected = mark ? "1" : numeric ? "0" : "";
    const std::optional<Text> shown = First(source, word, &flag_column);
    if (shown != expected) Finding("the table does not show the update");

    // The saved file opens again and holds the same.
    XlsDataSource again;
    if (!again.OpenWorkbook(Connection(file)))
      Finding("the saved workbook does not open: " + TextToUtf8(again.LastError()));
    if (First(again, st.startup_count) != total) Finding("the saved workbook has another number of rows");
    if (First(again, word, &flag_column) != expected) Finding("the saved workbook does not hold the update");
  }
  return 0;
}
