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

// The help is a single say() call choosing between two complete texts, so a change to any
// command's description belongs in both.
void PrintUsage(std::ostream& out, Say say) {
  out << say(
      "Usage:\n"
      "  velumin-query WORKBOOK                 list the sheets, the columns of sheet1 with their\n"
      "                                         types, and the first rows\n"
      "  velumin-query --check WORKBOOK         tell whether the workbook will work with Velumin\n"
      "  velumin-query WORKBOOK \"STATEMENT\"     run one select or update statement the way Velumin\n"
      "                                         does\n"
      "  velumin-query --from-csv CSV WORKBOOK  make a new workbook whose sheet1 holds a CSV word\n"
      "                                         list (header row first; UTF-8 or GB18030/GBK)\n"
      "  velumin-query --copy-marks OLD NEW     carry the forgotten-words marks (易忘词库) of the\n"
      "                                         workbook OLD into the workbook NEW\n"
      "  velumin-query --help                   show this help\n"
      "  velumin-query --version                show the version\n"
      "\n"
      "A select prints a line of column names, then one line per row, fields separated by tabs.\n"
      "An update saves the workbook as Velumin does and prints the number of rows it changed.\n"
      "In a CSV file whole numbers become numeric cells and everything else text; every row needs\n"
      "its own whole-number 序号; an existing workbook is never overwritten.\n"
      "--copy-marks finds each marked word of OLD in NEW by its 序号 where 假名 and 日文 agree,\n"
      "otherwise by 假名 and 日文 alone; a word NEW lacks is named and left out.\n"
      "\n"
      "Examples (in cmd or a shell alike):\n"
      "  velumin-query --check 新标准日本语初级词汇表.xls\n"
      "  velumin-query 新标准日本语初级词汇表.xls \"select count(*) from [sheet1$] where 易忘词库 = '1'\"\n"
      "  velumin-query --from-csv 我的词表.csv 新词表.xls\n"
      "  velumin-query --copy-marks 新标准日本语初级词汇表.xls 新词表.xls\n"
      "\n"
      "Exit status: 0 done; 1 statement rejected, problems found (--check), file refused\n"
      "(--from-csv) or marks not carried (--copy-marks); 2 a workbook or the CSV file cannot be\n"
      "read, or a wrong command line.\n",
      "用法：\n"
      "  velumin-query 工作簿                   列出工作表、sheet1 的列及其类型和前几行\n"
      "  velumin-query --check 工作簿           检查工作簿能否用于 Velumin\n"
      "  velumin-query 工作簿 \"语句\"            按 Velumin 的方式执行一条 select 或 update 语句\n"
      "  velumin-query --from-csv CSV 工作簿    用 CSV 词表（第一行为列名；UTF-8 或 GB18030/GBK 编码）\n"
      "                                         新建工作簿，内容放在 sheet1 中\n"
      "  velumin-query --copy-marks 旧工作簿 新工作簿\n"
      "                                         把旧工作簿中的易忘词标记转移到新工作簿\n"
      "  velumin-query --help                   显示本帮助\n"
      "  velumin-query --version                显示版本\n"
      "\n"
      "select 语句先输出一行列名，然后每行一条记录，字段之间用制表符分隔。\n"
      "update 语句像 Velumin 一样保存工作簿，并输出更改的行数。\n"
      "CSV 中的整数成为数值单元格，其余内容成为文本；每一行都要有自己的整数序号；\n"
      "已存在的工作簿绝不会被覆盖。\n"
      "--copy-marks 先按序号（假名和日文也相同时）在新工作簿中找每个易忘词，找不到再只按假名和日文找；\n"
      "新工作簿中没有的词会列出来，不会转移。\n"
      "\n"
      "示例（在命令提示符 cmd 和终端中都可以这样写）：\n"
      "  velumin-query --check 新标准日本语初级词汇表.xls\n"
      "  velumin-query 新标准日本语初级词汇表.xls \"select count(*) from [sheet1$] where 易忘词库 = '1'\"\n"
      "  velumin-query --from-csv 我的词表.csv 新词表.xls\n"
      "  velumin-query --copy-marks 新标准日本语初级词汇表.xls 新词表.xls\n"
      "\n"
      "退出码：0 完成；1 语句被拒绝、检查发现问题（--check）、拒绝写入文件（--from-csv）\n"
      "或有易忘词未能转移（--copy-marks）；2 无法读取工作簿或 CSV 文件，或命令行有误。\n");
}

}  // namespace

Language LanguageFromEnvironment() {
  // Only the first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES,
  // LANG. For example, LC_ALL=C with LANG=zh_CN.UTF-8 gives English.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return std::string_view(value).starts_with("zh") ? Language::Chinese : Language::English;
  }
  return Language::English;
}

// Dispatches on args[0]. Each option form requires an exact argument count, any other word
// starting with "--" is refused, and a plain first word is a workbook path followed by at most one
// statement.
int Run(const std::vector<std::string>& args, Language language, std::ostream& out, std::ostream& err) {
  Say say{language};
  // A usage error goes to err with the full help and returns kUnusable.
  auto usage_error = [&] {
    err << say("Wrong command line.\n", "命令行有误。\n");
    PrintUsage(err, say);
    return kUnusable;
  };
  if (args.empty()) return usage_error();
  // --help and -h take no further argument. Help that was asked for goes to out and returns kOk,
  // unlike the help printed for a usage error.
  if (args[0] == "--help" || args[0] == "-h") {
    if (args.size() != 1) return usage_error();
    PrintUsage(out, say);
    return kOk;
  }
  if (args[0] == "--version") {
    if (args.size() != 1) return usage_error();
    // The VELUMIN_VERSION macro joins the surrounding string literals at compile time.
    out << "velumin-query " VELUMIN_VERSION "\n";
    return kOk;
  }
  if (args[0] == "--check") {
    if (args.size() != 2) return usage_error();
    // Check receives no error stream, so everything it reports goes to out.
    return Check(args[1], say, out);
  }
  if (args[0] == "--from-csv") {
    if (args.size() != 3) return usage_error();
    return FromCsv(args[1], args[2], say, out, err);
  }
  if (args[0] == "--copy-marks") {
    if (args.size() != 3) return usage_error();
    return CopyMarks(args[1], args[2], say, out, err);
  }
  // This test comes after every known option, so an unknown option such as --list is refused
  // rather than read as a workbook named "--list".
  if (args[0].starts_with("--")) return usage_error();
  // One argument lists the workbook and two run a statement. Three or more without an option are
  // refused, which is what happens to an unquoted statement the shell has split into words.
  if (args.size() == 1) return List(args[0], say, out, err);
  if (args.size() == 2) return Statement(args[0], args[1], say, out, err);
  return usage_error();
}

}  // namespace velumin::query
