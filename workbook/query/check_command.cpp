// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query --check WORKBOOK: whether the workbook will work with Velumin, and if not why.
#include <algorithm>
#include <map>

#include "core/conversions.h"
#include "core/encoding.h"
#include "workbook/query/query_support.h"

namespace velumin::query {

constexpr size_t kListedCases = 20;  // cases per kind of problem named one by one

namespace {

// Names up to kListedCases cases of one kind of problem, then how many more there are.
void AddCases(std::vector<std::string>& problems, const std::vector<std::string>& cases, Say say) {
  for (size_t i = 0; i < cases.size() && i < kListedCases; ++i) problems.push_back(cases[i]);
  if (cases.size() > kListedCases)
    problems.push_back(say("... and ", "……另有 ") + std::to_string(cases.size() - kListedCases) +
                       say(" more like these", " 处类似问题"));
}

}  // namespace

int Check(const std::string& path, Say say, std::ostream& out) {
  xls::WorkbookModel model;
  try {
    model = ReadModel(path);
  } catch (const xls::XlsError& e) {
    out << say("The workbook cannot be read: ", "无法读取工作簿：") << XlsErrorText(e, say) << '\n';
    return kUnusable;
  }
  std::vector<std::string> problems;
  const xls::Sheet* sheet = FindSheet1(model);
  if (!sheet) {
    problems.push_back(say("There is no sheet named sheet1; the sheets are: ", "没有名为 sheet1 的工作表；现有工作表：") +
                       Join(SheetNames(model), say(", ", "、")) + say(".", "。"));
  } else {
    SheetLayout layout = LayoutSheet(*sheet);
    for (const RequiredColumn& n : RequiredColumns()) {
      const SheetColumn* column = FindColumn(layout, n.name);
      if (!column)
        problems.push_back(say("The column ", "缺少列 ") + std::string(n.name) +
                           say(" is missing (the first row must name it).", "（第一行须写明该列名）。"));
      else if (column->numeric != n.numeric)
        problems.push_back(say("The column ", "列 ") + std::string(n.name) +
                           (n.numeric ? say(" is read as text; it must hold numbers.", " 被读作文本，它应当是数值。")
                                      : say(" is read as numbers; it must hold text.", " 被读作数值，它应当是文本。")));
    }

    // Row by row, with the values the engine loads.
    auto index_of = [&](WordColumn which) -> int {
      const SheetColumn* column = FindColumn(layout, Required(which).name);
      return column ? static_cast<int>(column - layout.columns.data()) : -1;
    };
    const int serial_col = index_of(WordColumn::Serial);
    const int flag_col = index_of(WordColumn::Flag);
    std::map<std::string, std::vector<int>> rows_of_serial;
    std::vector<std::string> serial_order;
    std::vector<std::string> bad_flags;
    auto serial_text = [](const TableValue& v) -> std::string {
      if (v.kind == TableValue::Kind::Number) return Utf8(NumberToText(v.number));
      return std::string(v.text());
    };
    ForEachDataRow(*sheet, layout, [&](int sheet_row, std::span<const TableValue> values) {
      std::string serial;
      if (serial_col >= 0 && values[serial_col].kind != TableValue::Kind::Null) {
        serial = serial_text(values[serial_col]);
        auto& rows = rows_of_serial[serial];
        if (rows.empty()) serial_order.push_back(serial);
        rows.push_back(sheet_row + 1);
      }
      if (flag_col >= 0 && values[flag_col].kind == TableValue::Kind::Text && values[flag_col].text() != "1") {
        std::string where = say("Row ", "第 ") + std::to_string(sheet_row + 1) + say("", " 行");
        if (!serial.empty()) where += say(" (序号 ", "（序号 ") + serial + say(")", "）");
        bad_flags.push_back(where + say(": 易忘词库 holds ", "：易忘词库 的内容是 ") + Quoted(values[flag_col].text()) +
                            say(", not \"1\", so the word is not on the forgotten-words list.",
                                "，不是 \"1\"，该词不算在易忘词库中。"));
      }
    });
    std::vector<std::string> duplicates;
    for (const auto& serial : serial_order) {
      const auto& rows = rows_of_serial[serial];
      if (rows.size() < 2) continue;
      std::vector<std::string> numbers;
      for (int r : rows) numbers.push_back(std::to_string(r));
      duplicates.push_back(say("序号 ", "序号 ") + serial + say(" is on more than one row: ", " 出现在多行：") +
                           Join(numbers, say(", ", "、")) + say(".", "。"));
    }
    AddCases(problems, duplicates, say);
    AddCases(problems, bad_flags, say);

    // Last, the program's own way in: the connection and the start-up count.
    OpenResult open = OpenSource(path);
    if (!open.failure.empty()) {
      problems.push_back(say("Velumin cannot open the workbook: ", "Velumin 无法打开工作簿：") + open.failure);
    } else if (!CountRows(*open.source, Utf8ToText("select count(*) from [sheet1$]"))) {
      problems.push_back(say("Velumin cannot count the rows of sheet1: ", "Velumin 无法统计 sheet1 的行数：") +
                         Utf8(open.source->LastError()));
    }
  }

  if (problems.empty()) {
    out << say("The workbook will work with Velumin.", "该工作簿可以用于 Velumin。") << '\n';
    return kOk;
  }
  for (const auto& p : problems) out << "- " << p << '\n';
  out << say("The workbook has ", "该工作簿有 ") << problems.size()
      << (problems.size() == 1 ? say(" problem.", " 处问题。") : say(" problems.", " 处问题。")) << '\n';
  return kProblems;
}

}  // namespace velumin::query
