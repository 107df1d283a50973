// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/query/query_tool.h"

#include <cstdlib>
#include <ostream>

#include "velumin_version.h"
#include "workbook/query/query_support.h"

namespace velumin::query {
namespace {

void PrintUsage(std::ostream& out, Say say) {
  out << say(
      "Usage:\n"
      "  velumin-query WORKBOOK                 list the sheets, the columns of sheet1 with their\n"
      "                                         types, and the first rows\n"
      "  velumin-query --check WORKBOOK         tell whether the workbook will work with Velumin\n"
      "  velumin-query WORKBOOK 'STATEMENT'     run one select or update statement the way Velumin\n"
      "                                         does\n"
      "  velumin-query --from-csv CSV WORKBOOK  make a new workbook whose sheet1 holds a UTF-8 CSV\n"
      "                                         word list (header row first)\n"
      "  velumin-query --help                   show this help\n"
      "  velumin-query --version                show the version\n"
      "\n"
      "A select prints a line of column names, then one line per row, fields separated by tabs.\n"
      "An update saves the workbook as Velumin does and prints the number of rows it changed.\n"
      "In a CSV file whole numbers become numeric cells and everything else text; an existing\n"
      "workbook is never overwritten.\n"
      "\n"
      "Exit status: 0 done; 1 statement rejected, problems found (--check) or file refused\n"
      "(--from-csv); 2 the workbook or the CSV file cannot be read, or a wrong command line.\n",
      "用法：\n"
      "  velumin-query 工作簿                   列出工作表、sheet1 的列及其类型和前几行\n"
      "  velumin-query --check 工作簿           检查工作簿能否用于 Velumin\n"
      "  velumin-query 工作簿 '语句'            按 Velumin 的方式执行一条 select 或 update 语句\n"
      "  velumin-query --from-csv CSV 工作簿    用 UTF-8 编码的 CSV 词表（第一行为列名）新建工作簿，\n"
      "                                         内容放在 sheet1 中\n"
      "  velumin-query --help                   显示本帮助\n"
      "  velumin-query --version                显示版本\n"
      "\n"
      "select 语句先输出一行列名，然后每行一条记录，字段之间用制表符分隔。\n"
      "update 语句像 Velumin 一样保存工作簿，并输出更改的行数。\n"
      "CSV 中的整数成为数值单元格，其余内容成为文本；已存在的工作簿绝不会被覆盖。\n"
      "\n"
      "退出码：0 完成；1 语句被拒绝、检查发现问题（--check）或拒绝写入文件（--from-csv）；\n"
      "2 无法读取工作簿或 CSV 文件，或命令行有误。\n");
}

}  // namespace

Language LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string_view(value).starts_with("zh") ? Language::Chinese : Language::English;
  }
  return Language::English;
}

int Run(const std::vector<std::string>& args, Language language, std::ostream& out, std::ostream& err) {
  Say say{language};
  auto usage_error = [&] {
    err << say("Wrong command line.\n", "命令行有误。\n");
    PrintUsage(err, say);
    return kUnusable;
  };
  if (args.empty()) return usage_error();
  if (args[0] == "--help" || args[0] == "-h") {
    if (args.size() != 1) return usage_error();
    PrintUsage(out, say);
    return kOk;
  }
  if (args[0] == "--version") {
    if (args.size() != 1) return usage_error();
    out << "velumin-query " VELUMIN_VERSION "\n";
    return kOk;
  }
  if (args[0] == "--check") {
    if (args.size() != 2) return usage_error();
    return Check(args[1], say, out);
  }
  if (args[0] == "--from-csv") {
    if (args.size() != 3) return usage_error();
    return FromCsv(args[1], args[2], say, out, err);
  }
  if (args[0].starts_with("--")) return usage_error();
  if (args.size() == 1) return List(args[0], say, out, err);
  if (args.size() == 2) return Statement(args[0], args[1], say, out, err);
  return usage_error();
}

}  // namespace velumin::query
