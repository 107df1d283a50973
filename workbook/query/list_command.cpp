// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query WORKBOOK: the sheets, the columns of sheet1 with their types, the first rows.
#include <algorithm>

#include "core/encoding.h"
#include "workbook/query/query_support.h"

namespace velumin::query {

constexpr int kListedRows = 10;  // rows the listing shows

// The workbook is read twice. First the file parser gives the sheet names and column types. Then
// the data source gives the row count and the first rows. A failure at any stage returns kUnusable
// after whatever has already been printed.
int List(const std::string& path, Say say, std::ostream& out, std::ostream& err) {
  xls::WorkbookModel model;
  try {
    model = ReadModel(path);
  } catch (const xls::XlsError& e) {
    err << say("Cannot read ", "无法读取 ") << path << say(": ", "：") << XlsErrorText(e, say) << '\n';
    return kUnusable;
  }
  // Sheet names print before sheet1 is looked for, so they appear even when there is no sheet1.
  out << say("Sheets: ", "工作表：") << Join(SheetNames(model), say(", ", "、")) << '\n';
  const xls::Sheet* sheet = FindSheet1(model);
  if (!sheet) {
    err << say("Cannot read ", "无法读取 ") << path << say(": ", "：")
        << XlsErrorText(xls::XlsError(xls::XlsErrorCode::NoSheet, ""), say) << '\n';
    return kUnusable;
  }
  SheetLayout layout = LayoutSheet(*sheet);
  out << say("Columns of ", "") << sheet->name << say(":", " 的列：") << '\n';
  for (size_t i = 0; i < layout.columns.size(); ++i)
    out << "  " << i + 1 << '\t' << layout.columns[i].name << '\t'
        << (layout.columns[i].numeric ? say("number", "数值") : say("text", "文本")) << '\n';

  OpenResult open = OpenSource(path);
  if (!open.failure.empty()) {
    err << say("Velumin cannot open the workbook: ", "Velumin 无法打开工作簿：") << open.failure << '\n';
    return kUnusable;
  }
  DataSource& source = *open.source;
  auto rows = CountRows(source, Utf8ToText("select count(*) from [sheet1$]"));
  // The select runs only after the count succeeds; a failed count leaves h at 0 and reports the
  // source's last error.
  RecordSetHandle h = rows ? source.Query(Utf8ToText("select * from [sheet1$]")) : 0;
  if (h == 0) {
    err << say("The sheet cannot be read: ", "无法读取工作表：") << Utf8(source.LastError()) << '\n';
    return kUnusable;
  }
  out << say("Rows: ", "数据行数：") << *rows << '\n';
  // At most ten rows print, and a sheet of 3 rows shows 3. PrintRecordSet reads exactly this many
  // rows, so the number must not exceed the count.
  std::int64_t shown = std::min<std::int64_t>(*rows, kListedRows);
  out << say("First rows:", "前几行：") << '\n';
  bool named = PrintRecordSet(source, h, shown, out);
  // The record set is closed before the column-name check, so that failure does not leave it open.
  source.CloseRecordSet(h);
  if (!named) {
    err << say("The data source does not name its columns.", "数据源没有提供列名。") << '\n';
    return kUnusable;
  }
  return kOk;
}

}  // namespace velumin::query
