// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query WORKBOOK STATEMENT: one select or update, run as the program runs it.
#include <algorithm>
#include <filesystem>

#include "core/encoding.h"
#include "workbook/query/query_support.h"

namespace velumin::query {

namespace fs = std::filesystem;

int Statement(const std::string& path, const std::string& statement, Say say, std::ostream& out,
              std::ostream& err) {
  const std::string kind = FirstWord(statement);
  if (kind != "select" && kind != "update") {
    err << say("Only select and update statements are run.", "只执行 select 和 update 语句。") << '\n';
    return kProblems;
  }
  std::error_code ec;
  if (!fs::exists(FsPath(path), ec)) {
    err << say("No such workbook: ", "工作簿不存在：") << path << '\n';
    return kUnusable;
  }
  OpenResult open = OpenSource(path);
  if (!open.failure.empty()) {
    err << say("Velumin cannot open the workbook: ", "Velumin 无法打开工作簿：") << open.failure << '\n';
    return kUnusable;
  }
  DataSource& source = *open.source;
  const Text text = Utf8ToText(statement);

  if (kind == "select") {
    // The data source tells no end of rows: count them first, the way the program does.
    auto rows = CountRows(source, Utf8ToText("select count(*) from (" + TrimStatement(statement) + ")"));
    RecordSetHandle h = source.Query(text);
    if (h == 0) {
      err << say("Statement rejected: ", "语句被拒绝：") << Utf8(source.LastError()) << '\n';
      return kProblems;
    }
    if (!rows) {
      source.CloseRecordSet(h);
      err << say("The rows of this statement cannot be counted: ", "无法统计该语句的行数：")
          << Utf8(source.LastError()) << '\n';
      return kProblems;
    }
    bool named = PrintRecordSet(source, h, *rows, out);
    source.CloseRecordSet(h);
    if (!named) {
      err << say("The data source does not name its columns.", "数据源没有提供列名。") << '\n';
      return kUnusable;
    }
    return kOk;
  }

  // An update: the data source tells how many rows it changed.
  if (!source.Execute(text)) {
    err << say("Statement rejected: ", "语句被拒绝：") << Utf8(source.LastError()) << '\n';
    return kProblems;
  }
  const std::optional<std::int64_t> changed = source.RowsChanged();
  if (!changed) {
    err << say("The update ran; the number of rows it changed is unknown.", "更新已执行，但更改的行数未知。")
        << '\n';
    return kOk;
  }
  out << *changed << '\n';
  return kOk;
}

}  // namespace velumin::query
