#include "workbook/query/query_tool.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include "core/conversions.h"
#include "core/data_source.h"
#include "core/encoding.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/source/sheet_layout.h"
#include "workbook/source/workbook_data_source.h"
#include "workbook/writer/csv_import.h"
#include "workbook/writer/xls_writer.h"
#include "workbook/xls_error.h"

namespace velumin::query {
namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kProblems = 1;  // statement rejected, workbook has problems, file refused
constexpr int kUnusable = 2;  // workbook or CSV unreadable, or a wrong command line

constexpr int kListedRows = 10;     // rows the listing shows
constexpr size_t kListedCases = 20; // cases per kind of problem that --check names one by one

// Picks the English or the Chinese wording of a message.
struct Say {
  Language language;
  const char* operator()(const char* english, const char* chinese) const {
    return language == Language::Chinese ? chinese : english;
  }
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Bytes that may be part of an SQL word; UTF-8 lead and continuation bytes count (Chinese names).
bool IsWordByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// The first word of a statement, lower-case ASCII, after blanks and opening parentheses.
std::string FirstWord(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (IsBlank(s[i]) || s[i] == '(')) ++i;
  std::string word;
  while (i < s.size() && IsWordByte(s[i])) word += Lower(s[i++]);
  return word;
}

std::string Utf8(const Text& text) { return TextToUtf8(text); }

// Paths arrive as UTF-8; built from a narrow string, a path on Windows would go through the ANSI
// code page and lose every character outside it.
fs::path FsPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string XlsErrorText(const xls::XlsError& e, Say say) {
  const char* what = "";
  switch (e.code()) {
    case xls::XlsErrorCode::Empty:
      what = say("the file is empty", "文件是空的");
      break;
    case xls::XlsErrorCode::NotCompoundFile:
      what = say("not an Excel 97-2003 workbook (.xls); perhaps an .xlsx or a CSV file renamed .xls",
                 "不是 Excel 97-2003 工作簿（.xls），可能是改了扩展名的 .xlsx 或 CSV 文件");
      break;
    case xls::XlsErrorCode::Truncated:
      what = say("the file is cut short", "文件不完整（被截断）");
      break;
    case xls::XlsErrorCode::Corrupt:
      what = say("the file is damaged", "文件已损坏");
      break;
    case xls::XlsErrorCode::NoWorkbookStream:
      what = say("the file holds no workbook", "文件中没有工作簿");
      break;
    case xls::XlsErrorCode::OldFormat:
      what = say("the workbook is in the format of Excel 95 or older; save it as Excel 97-2003",
                 "工作簿是 Excel 95 或更早的格式，请另存为 Excel 97-2003 格式");
      break;
    case xls::XlsErrorCode::Encrypted:
      what = say("the workbook is protected with a password", "工作簿设有密码保护");
      break;
    case xls::XlsErrorCode::BadRecord:
      what = say("the workbook's contents are damaged", "工作簿的内容已损坏");
      break;
    case xls::XlsErrorCode::NoSheet:
      what = say("the workbook has no sheet named sheet1", "工作簿中没有名为 sheet1 的工作表");
      break;
    case xls::XlsErrorCode::Unsupported:
      what = say("the workbook has a structure this program cannot handle", "工作簿的结构本程序无法处理");
      break;
    case xls::XlsErrorCode::Io:
      what = say("the file cannot be read", "无法读取文件");
      break;
  }
  std::string detail = e.what();
  return detail.empty() ? what : std::string(what) + " (" + detail + ")";
}

// The workbook as the engine reads it. Throws XlsError.
xls::WorkbookModel ReadModel(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(FsPath(path), ec);
  if (ec || !fs::exists(status)) throw xls::XlsError(xls::XlsErrorCode::Io, "no such file: " + path);
  if (!fs::is_regular_file(status)) throw xls::XlsError(xls::XlsErrorCode::Io, "not a file: " + path);
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw xls::XlsError(xls::XlsErrorCode::Io, "cannot open " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw xls::XlsError(xls::XlsErrorCode::Io, "cannot read " + path);
  auto file = xls::CompoundFile::Parse(std::move(bytes));
  if (!file.HasStream("Workbook")) {
    if (file.HasStream("Book")) throw xls::XlsError(xls::XlsErrorCode::OldFormat, "a BIFF5 \"Book\" stream");
    throw xls::XlsError(xls::XlsErrorCode::NoWorkbookStream, "");
  }
  return xls::ReadWorkbookStream(file.ReadStream("Workbook"));
}

// The sheet [sheet1$] names: sheet1 in any case, a worksheet.
const xls::Sheet* FindSheet1(const xls::WorkbookModel& model) {
  for (const auto& sheet : model.sheets)
    if (sheet.is_worksheet && EqualsIgnoringAsciiCase(sheet.name, "sheet1")) return &sheet;
  return nullptr;
}

std::vector<std::string> SheetNames(const xls::WorkbookModel& model) {
  std::vector<std::string> names;
  for (const auto& sheet : model.sheets) names.push_back(sheet.name);
  return names;
}

const SheetColumn* FindColumn(const SheetLayout& layout, std::string_view name) {
  for (const auto& column : layout.columns)
    if (column.name == name) return &column;
  return nullptr;
}

// The program's own data source, opened with the window's connection string.
struct OpenResult {
  std::unique_ptr<DataSource> source;
  std::string failure;  // UTF-8; empty when open
  OpenFailure kind = OpenFailure::None;
};

OpenResult OpenSource(const std::string& path) {
  OpenResult r;
  r.source = MakeWorkbookDataSource();
  if (!r.source->OpenWorkbook(ConnectionStringFor(Utf8ToText(path)))) {
    r.failure = Utf8(r.source->LastError());
    r.kind = r.source->LastOpenFailure();
    if (r.failure.empty()) r.failure = "?";
  }
  return r;
}

// The single integer a count statement answers, or nullopt when it is rejected.
std::optional<std::int64_t> CountRows(DataSource& source, const Text& count_statement) {
  RecordSetHandle h = source.Query(count_statement);
  if (h == 0) return std::nullopt;
  auto n = ValueToInteger(source.ReadField(h, 1));
  source.CloseRecordSet(h);
  if (!n) return std::nullopt;
  return *n;
}

// A select's output: its column names, then `rows` rows, tab-separated, each value as ValueToText
// writes it. False when the data source gives no column names.
bool PrintRecordSet(DataSource& source, RecordSetHandle h, std::int64_t rows, std::ostream& out) {
  std::vector<std::string> names;
  for (const Text& name : source.ColumnNames(h)) names.push_back(Utf8(name));
  if (names.empty()) return false;
  out << Join(names, "\t") << '\n';
  for (std::int64_t r = 0; r < rows; ++r) {
    std::vector<std::string> fields;
    for (size_t c = 0; c < names.size(); ++c)
      fields.push_back(Utf8(ValueToText(source.ReadField(h, static_cast<int>(c + 1)))));
    out << Join(fields, "\t") << '\n';
    source.MoveNext(h);
  }
  return true;
}

std::string TrimStatement(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == ';')) s.remove_suffix(1);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return std::string(s);
}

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
      "\n"
      "select 语句先输出一行列名，然后每行一条记录，字段之间用制表符分隔。\n"
      "update 语句像 Velumin 一样保存工作簿，并输出更改的行数。\n"
      "CSV 中的整数成为数值单元格，其余内容成为文本；已存在的工作簿绝不会被覆盖。\n"
      "\n"
      "退出码：0 完成；1 语句被拒绝、检查发现问题（--check）或拒绝写入文件（--from-csv）；\n"
      "2 无法读取工作簿或 CSV 文件，或命令行有误。\n");
}

int List(const std::string& path, Say say, std::ostream& out, std::ostream& err) {
  xls::WorkbookModel model;
  try {
    model = ReadModel(path);
  } catch (const xls::XlsError& e) {
    err << say("Cannot read ", "无法读取 ") << path << say(": ", "：") << XlsErrorText(e, say) << '\n';
    return kUnusable;
  }
  out << say("Sheets: ", "工作表：") << Join(SheetNames(model), say(", ", "、")) << '\n';
  const xls::Sheet* sheet = FindSheet1(model);
  if (!sheet) {
    err << say("The workbook has no sheet named sheet1.", "工作簿中没有名为 sheet1 的工作表。") << '\n';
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
  RecordSetHandle h = rows ? source.Query(Utf8ToText("select * from [sheet1$]")) : 0;
  if (h == 0) {
    err << say("The sheet cannot be read: ", "无法读取工作表：") << Utf8(source.LastError()) << '\n';
    return kUnusable;
  }
  out << say("Rows: ", "数据行数：") << *rows << '\n';
  std::int64_t shown = std::min<std::int64_t>(*rows, kListedRows);
  out << say("First rows:", "前几行：") << '\n';
  bool named = PrintRecordSet(source, h, shown, out);
  source.CloseRecordSet(h);
  if (!named) {
    err << say("The data source does not name its columns.", "数据源没有提供列名。") << '\n';
    return kUnusable;
  }
  return kOk;
}

// Names up to kListedCases cases of one kind of problem, then how many more there are.
void AddCases(std::vector<std::string>& problems, const std::vector<std::string>& cases, Say say) {
  for (size_t i = 0; i < cases.size() && i < kListedCases; ++i) problems.push_back(cases[i]);
  if (cases.size() > kListedCases)
    problems.push_back(say("... and ", "……另有 ") + std::to_string(cases.size() - kListedCases) +
                       say(" more like these", " 处类似问题"));
}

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
    struct Needed {
      const char* name;
      bool numeric;
    };
    const Needed needed[] = {{"序号", true}, {"所属课文", true}, {"词语分类", false}, {"易忘词库", false}};
    for (const auto& n : needed) {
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
    auto index_of = [&](const char* name) -> int {
      for (size_t i = 0; i < layout.columns.size(); ++i)
        if (layout.columns[i].name == name) return static_cast<int>(i);
      return -1;
    };
    const int serial_col = index_of("序号");
    const int flag_col = index_of("易忘词库");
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

}  // namespace

Language LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string_view(value).starts_with("zh") ? Language::Chinese : Language::English;
  }
  return Language::English;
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
