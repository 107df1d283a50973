// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/sqlite_errors.h"

#include <optional>

#include "core/conversions.h"
#include "core/encoding.h"

namespace velumin {

// Turns SQLite's English error messages and the table's refusal codes into Chinese sentences for
// the user. TranslateSqliteError checks known message shapes in order and pulls out the named
// column, table, function or token. A message it does not recognise keeps SQLite's own text inside
// brackets. TableErrorText gives each TableError code its own sentence and passes Sqlite-coded
// errors to TranslateSqliteError.
Text TranslateSqliteError(const std::string& message) {
  // Yields the rest of the message, converted from UTF-8, only when the message starts with
  // `prefix`: "no such column: qty" gives "qty".
  auto after = [&](const std::string& prefix) -> std::optional<Text> {
    if (message.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string rest = message.substr(prefix.size());
    return Utf8ToText(rest);
  };
  if (auto column = after("no such column: ")) return "工作表中没有名为“" + *column + "”的列。";
  if (auto table = after("no such table: ")) return "没有名为“" + *table + "”的表：语句只能使用 [sheet1$]。";
  if (auto function = after("no such function: ")) return "没有名为“" + *function + "”的函数。";
  if (message.find("not authorized") != std::string::npos) {
    return "不允许的语句：只能查询和修改 [sheet1$] 中的数据。";
  }
  if (message.find("syntax error") != std::string::npos) {
    size_t open = message.find("near \"");
    if (open != std::string::npos) {
      size_t close = message.rfind("\": syntax error");
      // The quoted text starts six characters after `near "`, so there must be at least one
      // character between the quotes: for `near "x": syntax error`, open=0 and close=7 give "x".
      if (close != std::string::npos && close > open + 6) {
        return "语句有误：“" + Utf8ToText(message.substr(open + 6, close - open - 6)) + "”附近有语法错误。";
      }
    }
    return "语句有误：有语法错误。";
  }
  if (message == "incomplete input") return "语句有误：语句不完整。";
  if (auto token = after("unrecognized token: ")) return "语句有误：无法识别 " + *token + "。";
  if (message == "interrupted") return "语句运行时间过长，已停止。";
  return "语句无法执行（" + Utf8ToText(message) + "）。";
}

Text TableErrorText(const TableError& error) {
  const auto name = [&] { return Utf8ToText(error.column); };
  switch (error.code) {
    case TableErrorCode::None: return Text();
    case TableErrorCode::EmptyStatement: return "语句为空。";
    case TableErrorCode::NotAllowed: return "不允许的语句：只能查询和修改 [sheet1$] 中的数据。";
    case TableErrorCode::SeveralStatements: return "一次只能执行一条语句。";
    case TableErrorCode::NotSelect: return "只能用 select 语句查询。";
    case TableErrorCode::NotUpdate: return "只能执行 update 语句。";
    case TableErrorCode::TooManyRows: return "查询结果超过一百万行，已停止。";
    case TableErrorCode::Sqlite: return TranslateSqliteError(error.detail);
    case TableErrorCode::NotANumber:
      return "“" + name() + "”是数字列，不能写入“" + Utf8ToText(error.detail) + "”。";
    case TableErrorCode::BadValue: return "“" + name() + "”列不能写入这种值。";
    case TableErrorCode::FormulaCell:
      return "第 " + NumberToText(error.row) + " 行“" + name() + "”列是公式单元格，不能修改。";
  }
  // Reached only for a code value that none of the cases names.
  return TranslateSqliteError(error.detail);
}

}  // namespace velumin
