// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query --check WORKBOOK: whether the workbook will work with Velumin, and if not why.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/conversions.h"
#include "core/encoding.h"
#include "workbook/query/query_support.h"

namespace velumin::query {

namespace {

constexpr double kFirstLesson = 1, kLastLesson = 48;  // the lessons the window's boxes offer
constexpr double kMinSerial = -2147483648.0, kMaxSerial = 2147483647.0;  // the drill's serials are 32-bit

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

// What a cell shows, as text whatever the column's kind; empty when there is no cell.
std::string CellText(const xls::Sheet& sheet, int row, std::uint16_t col) {
  // Cells are sorted by (row, column).
  const auto it = std::lower_bound(sheet.cells.begin(), sheet.cells.end(), std::pair<int, int>(row, col),
                                   [](const xls::Cell& cell, const std::pair<int, int>& at) {
                                     return std::pair<int, int>(cell.row, cell.col) < at;
                                   });
  if (it == sheet.cells.end() || it->row != row || it->col != col) return std::string();
  return std::string(ColumnValue(*it, false).text());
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
    // Only a column of the right kind: one of the wrong kind is named above, and every row would
    // repeat it.
    const auto of_kind = [&](WordColumn which) {
      const int c = index_of(which);
      return c >= 0 && layout.columns[c].numeric == Required(which).numeric ? c : -1;
    };
    const int numeric_serial_col = of_kind(WordColumn::Serial);
    const int lesson_col = of_kind(WordColumn::Lesson);
    const int category_col = of_kind(WordColumn::Category);
    // The prompt shows field 4 (or field 3 when it is empty), field 3, or field 6.
    const std::array<int, 3> prompt_cols = {2, 3, 5};
    std::vector<std::string> prompt_names;
    for (int c : prompt_cols)
      prompt_names.push_back(c < static_cast<int>(layout.columns.size()) ? layout.columns[c].name
                                                                         : say(ColumnByNumber(c + 1)));
    std::vector<std::string> no_serial, bad_lessons, bad_categories, no_prompt, blank_rows;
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
      // Each problem of this row names the row and its serial.
      const auto row_problem = [&](WorkbookProblem problem, std::string value = {},
                                   std::vector<std::string> names = {}) {
        return Problem(say, problem, serial, std::move(value), std::move(names), sheet_row + 1);
      };
      const auto is_null = [](const TableValue& v) { return v.kind == TableValue::Kind::Null; };
      if (std::all_of(values.begin(), values.end(), is_null)) {
        blank_rows.push_back(row_problem(WorkbookProblem::BlankRow));
        return;
      }
      if (numeric_serial_col >= 0 && is_null(values[numeric_serial_col])) {
        // The drill fetches a word by its serial: without one the word is never shown.
        no_serial.push_back(
            row_problem(WorkbookProblem::NoSerial,
                        CellText(*sheet, sheet_row, layout.columns[numeric_serial_col].sheet_col)));
      }
      if (numeric_serial_col >= 0 && values[numeric_serial_col].kind == TableValue::Kind::Number) {
        // The drill takes serials as whole numbers (1.5 as 1): another word, or none, is fetched.
        const double n = values[numeric_serial_col].number;
        if (!(n >= kMinSerial && n <= kMaxSerial) || std::floor(n) != n)
          no_serial.push_back(row_problem(WorkbookProblem::SerialNotWhole));
      }
      if (lesson_col >= 0) {
        const TableValue& lesson = values[lesson_col];
        if (lesson.kind == TableValue::Kind::Null) {
          bad_lessons.push_back(row_problem(
              WorkbookProblem::NoLesson, CellText(*sheet, sheet_row, layout.columns[lesson_col].sheet_col)));
        } else if (!(lesson.number >= kFirstLesson && lesson.number <= kLastLesson) ||
                   std::floor(lesson.number) != lesson.number) {
          bad_lessons.push_back(
              row_problem(WorkbookProblem::LessonOutOfRange, Utf8(NumberToText(lesson.number))));
        }
      }
      if (category_col >= 0) {
        const TableValue& category = values[category_col];
        // A text cell is never empty: an empty one loads as nothing.
        if (category.kind == TableValue::Kind::Null)
          bad_categories.push_back(row_problem(WorkbookProblem::BadCategory));
        else if (category.text() != "单词" && category.text() != "短语")
          bad_categories.push_back(row_problem(WorkbookProblem::BadCategory, std::string(category.text())));
      }
      const auto prompt_empty = [&](int c) {
        return c >= static_cast<int>(values.size()) || is_null(values[c]);
      };
      if (std::all_of(prompt_cols.begin(), prompt_cols.end(), prompt_empty))
        no_prompt.push_back(row_problem(WorkbookProblem::NoPrompt, {}, prompt_names));
      if (flag_col >= 0 && values[flag_col].kind == TableValue::Kind::Text &&
          values[flag_col].text() != "1") {
        bad_flags.push_back(row_problem(WorkbookProblem::BadFlag, std::string(values[flag_col].text())));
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
    AddCases(problems, blank_rows, say);
    AddCases(problems, no_serial, say);
    AddCases(problems, bad_lessons, say);
    AddCases(problems, bad_categories, say);
    AddCases(problems, no_prompt, say);
    AddCases(problems, bad_flags, say);

    // Last, the program's own way in: the connection and the start-up count.
    OpenResult open = OpenSource(path);
    if (!open.failure.empty()) {
      problems.push_back(Problem(say, WorkbookProblem::CannotOpen, {}, open.failure));
    } else if (!CountRows(*open.source, Utf8ToText("select count(*) from [sheet1$]"))) {
      problems.push_back(Problem(say, WorkbookProblem::CannotCount, {}, Utf8(open.source->LastError())));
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
