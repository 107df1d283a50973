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

// One problem in the user's language.
std::string Problem(Say say, WorkbookProblem problem, std::string name = {}, std::string value = {},
                    std::vector<std::string> names = {}, std::int64_t row = 0) {
  ProblemDetail detail;
  detail.name = std::move(name);
  detail.value = std::move(value);
  detail.names = std::move(names);
  detail.row = row;
  return say(ProblemSentence(problem, detail));
}

// Names up to kListedCases cases of one kind of problem, then how many more there are.
void AddCases(std::vector<std::string>& problems, const std::vector<std::string>& cases, Say say) {
  for (size_t i = 0; i < cases.size() && i < kListedCases; ++i) problems.push_back(cases[i]);
  if (cases.size() > kListedCases)
    problems.push_back(Problem(say, WorkbookProblem::MoreCases, {}, {}, {},
                               static_cast<std::int64_t>(cases.size() - kListedCases)));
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
    problems.push_back(Problem(say, WorkbookProblem::NoWordSheet, {}, {}, SheetNames(model)));
  } else {
    SheetLayout layout = LayoutSheet(*sheet);
    for (const RequiredColumn& n : RequiredColumns()) {
      const SheetColumn* column = FindColumn(layout, n.name);
      if (!column)
        problems.push_back(Problem(say, WorkbookProblem::MissingColumn, std::string(n.name)));
      else if (column->numeric != n.numeric)
        problems.push_back(Problem(say, n.numeric ? WorkbookProblem::NotNumbers : WorkbookProblem::NotText,
                                   std::string(n.name)));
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
        bad_flags.push_back(Problem(say, WorkbookProblem::BadFlag, serial, std::string(values[flag_col].text()), {},
                                    sheet_row + 1));
      }
    });
    std::vector<std::string> duplicates;
    for (const auto& serial : serial_order) {
      const auto& rows = rows_of_serial[serial];
      if (rows.size() < 2) continue;
      std::vector<std::string> numbers;
      for (int r : rows) numbers.push_back(std::to_string(r));
      duplicates.push_back(Problem(say, WorkbookProblem::RepeatedSerial, serial, {}, numbers));
    }
    AddCases(problems, duplicates, say);
    AddCases(problems, bad_flags, say);

    // Last, the program's own way in: the connection and the start-up count.
    OpenResult open = OpenSource(path);
    if (!open.failure.empty()) {
      problems.push_back(Problem(say, WorkbookProblem::CannotOpen, {}, open.failure));
    } else if (!CountRows(*open.source, Utf8ToText("select count(*) from [sheet1$]"))) {
      problems.push_back(
          Problem(say, WorkbookProblem::CannotCount, {}, Utf8(open.source->LastError())));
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
