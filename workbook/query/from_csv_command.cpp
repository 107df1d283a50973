// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query --from-csv CSV WORKBOOK: a new workbook from a UTF-8 CSV word list.
#include <algorithm>
#include <filesystem>

#include "workbook/file/whole_file.h"
#include "workbook/query/query_support.h"
#include "workbook/writer/csv_import.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::query {

namespace fs = std::filesystem;

int FromCsv(const std::string& csv, const std::string& workbook, Say say, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(FsPath(workbook), ec))) {
    err << workbook << say(" already exists; it is not overwritten. Choose a new file name.",
                           " 已存在，不会被覆盖。请换一个文件名。")
        << '\n';
    return kProblems;
  }
  xls::WriterSheet sheet;
  try {
    sheet = xls::ReadCsvFile(FsPath(csv));
  } catch (const xls::CsvError& e) {
    err << say("Cannot use ", "无法使用 ") << csv << say(": ", "：") << e.what() << '\n';
    return kUnusable;
  }
  sheet.name = "sheet1";
  std::vector<std::uint8_t> bytes;
  try {
    bytes = xls::WriteXls({sheet});
  } catch (const std::invalid_argument& e) {
    err << say("Cannot make a workbook of ", "无法用 ") << csv << say(": ", " 生成工作簿：") << e.what() << '\n';
    return kUnusable;
  }
  try {
    xls::WriteNewFile(FsPath(workbook), bytes);
  } catch (const xls::XlsError& e) {
    err << say("Cannot write ", "无法写入 ") << workbook << say(": ", "：") << e.what() << '\n';
    return kProblems;
  }
  size_t columns = 0;
  for (const auto& row : sheet.rows) columns = std::max(columns, row.size());
  size_t data_rows = sheet.rows.empty() ? 0 : sheet.rows.size() - 1;
  out << say("Made ", "已生成 ") << workbook << say(": sheet1 with ", "：sheet1 有 ") << data_rows
      << say(" rows and ", " 行数据、") << columns << say(" columns.", " 列。") << '\n';
  return kOk;
}

}  // namespace velumin::query
