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
  if (!fs::exists(path, ec)) {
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

  // An update: the rows it matches are counted before it runs, since it may change them.
  std::optional<std::int64_t> changed;
  if (std::string count = CountStatementForUpdate(statement); !count.empty())
    changed = CountRows(source, Utf8ToText(count));
  if (!source.Execute(text)) {
    err << say("Statement rejected: ", "语句被拒绝：") << Utf8(source.LastError()) << '\n';
    return kProblems;
  }
  if (!changed) {
    err << say("The update ran; the number of rows it changed is unknown.", "更新已执行，但更改的行数未知。") << '\n';
    return kOk;
  }
  out << *changed << '\n';
  return kOk;
}

std::string CountStatementForUpdate(std::string_view s) {
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < s.size() && IsBlank(s[i])) ++i;
  };
  auto keyword_at = [&](size_t at, std::string_view word) {
    return at + word.size() <= s.size() && EqualsIgnoringAsciiCase(s.substr(at, word.size()), word) &&
           (at == 0 || !IsWordByte(s[at - 1])) && (at + word.size() == s.size() || !IsWordByte(s[at + word.size()]));
  };
  skip_blanks();
  if (!keyword_at(i, "update")) return {};
  i += 6;
  skip_blanks();
  // The table: [name], `name`, "name" or a plain word.
  size_t table_start = i;
  if (i < s.size() && (s[i] == '[' || s[i] == '`' || s[i] == '"')) {
    char close = s[i] == '[' ? ']' : s[i];
    size_t end = s.find(close, i + 1);
    if (end == std::string_view::npos) return {};
    i = end + 1;
  } else {
    while (i < s.size() && IsWordByte(s[i])) ++i;
  }
  std::string table(s.substr(table_start, i - table_start));
  if (table.empty()) return {};
  skip_blanks();
  if (!keyword_at(i, "set")) return {};

  // The where clause: the keyword outside quotes, brackets and parentheses.
  char quote = 0;
  int depth = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && keyword_at(i, "where")) {
      return "select count(*) from " + table + " where " + TrimStatement(s.substr(i + 5));
    }
  }
  if (quote || depth != 0) return {};
  return "select count(*) from " + table;
}

}  // namespace velumin::query
