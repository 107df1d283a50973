// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/engine_errors.h"

#include "core/conversions.h"
#include "core/encoding.h"

namespace velumin {
namespace {

// This library's narrow literals are GB18030 (the window's Text); the UTF-8 sentences are written
// as u8 literals.
std::string_view Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

// Maps each error code to English and Chinese wording. Every listed code returns inside the
// switch; the line after it covers values outside the enum.
ErrorWording XlsErrorWording(xls::XlsErrorCode code) {
  using xls::XlsErrorCode;
  switch (code) {
    case XlsErrorCode::Empty:
      // The Chinese side is UTF-8 via Utf8. XlsErrorText converts it to Text when it is shown.
      return {"the file is empty", Utf8(u8"工作簿文件是空的（0 字节）")};
    case XlsErrorCode::NotCompoundFile:
      return {"not an Excel 97-2003 workbook (.xls); perhaps an .xlsx or a CSV file renamed .xls",
              Utf8(u8"文件不是 Excel 97-2003 工作簿（.xls）")};
    case XlsErrorCode::Truncated:
      return {"the file is cut short", Utf8(u8"工作簿文件不完整，可能只复制或下载了一部分")};
    case XlsErrorCode::Corrupt:
      return {"the file is damaged", Utf8(u8"工作簿文件已损坏，无法读取")};
    case XlsErrorCode::NoWorkbookStream:
      return {"the file holds no workbook", Utf8(u8"文件中没有工作簿数据，不是 Excel 工作簿")};
    case XlsErrorCode::OldFormat:
      return {"the workbook is in the format of Excel 95 or older; save it as Excel 97-2003",
              Utf8(u8"工作簿是 Excel 95 或更早的格式，请用 Excel 另存为 Excel 97-2003 工作簿（.xls）")};
    case XlsErrorCode::Encrypted:
      return {"the workbook is protected with a password", Utf8(u8"工作簿已用密码加密，无法读取")};
    case XlsErrorCode::BadRecord:
      return {"the workbook's contents are damaged", Utf8(u8"工作簿中的数据已损坏，无法读取")};
    case XlsErrorCode::NoSheet:
      return {"the workbook has no sheet named sheet1", Utf8(u8"工作簿中没有名为 sheet1 的工作表")};
    case XlsErrorCode::Unsupported:
      return {"the workbook has a structure this program cannot safely change",
              Utf8(u8"工作簿含有本程序无法安全修改的内容")};
    case XlsErrorCode::Io:
      return {"the file cannot be read or written (missing, a folder, or no permission)",
              Utf8(u8"无法读写工作簿文件（文件不存在、是文件夹，或没有读写权限）")};
    case XlsErrorCode::Busy:
      return {"another program is saving the workbook and did not finish in time; try again later",
              Utf8(u8"另一个程序正在保存工作簿，等待超时，请稍后再试一次")};
    case XlsErrorCode::InUse:
      return {"another program (Excel, WPS) holds the workbook open; close it, then try again",
              Utf8(u8"工作簿正被其他程序（如 Excel 或 WPS）占用，请关闭该程序后再试一次，或重新启动本程序")};
    case XlsErrorCode::Changed:
      return {"another program changed the workbook while it was saved; its version was kept",
              Utf8(u8"保存时工作簿被其他程序改动，已保留其他程序的版本，请重新操作")};
    case XlsErrorCode::NotOwner:
      return {"the workbook belongs to another user; saving would make it yours",
              Utf8(u8"工作簿属于另一个用户，保存会改变它的所有者，请由所有者操作或复制一份自己的工作簿")};
    case XlsErrorCode::NoLocks:
      return {"the workbook's folder keeps no file locks (a network share without a lock service)",
              Utf8(u8"工作簿所在的位置不支持文件锁（例如没有锁服务的网络共享），无法安全保存")};
    case XlsErrorCode::TooLarge:
      return {"the workbook holds more text than this program loads (256 MB)",
              Utf8(u8"工作簿中的文字太多（超过 256 MB），本程序无法载入")};
  }
  // Reached only by a value matching no case, such as an integer cast to the enum.
  return {"the workbook cannot be used", Utf8(u8"工作簿无法使用")};
}

// Appends a full stop in Text encoding to the converted Chinese wording. UpdateFailureText then
// appends further sentences straight after it.
Text XlsErrorText(xls::XlsErrorCode code) { return Utf8ToText(XlsErrorWording(code).chinese) + "。"; }

Text TranslateSqliteError(const std::string& message) {
  // Returns what follows prefix, converted from UTF-8, or nothing when message does not start with
  // it. compare is limited to message's length, so a shorter message just fails the match.
  auto after = [&](const std::string& prefix) -> std::optional<Text> {
    if (message.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string rest = message.substr(prefix.size());
    return Utf8ToText(rest);
  };
  // The name SQLite reports goes inside Chinese quotation marks; a bare prefix gives empty quotes.
  if (auto column = after("no such column: ")) return "工作表中没有名为“" + *column + "”的列。";
  if (auto table = after("no such table: ")) return "没有名为“" + *table + "”的表：语句只能使用 [sheet1$]。";
  if (auto function = after("no such function: ")) return "没有名为“" + *function + "”的函数。";
  // Substring tests come after the prefix tests; "not authorized" anywhere in the message gets the
  // fixed wording.
  if (message.find("not authorized") != std::string::npos) {
    return "不允许的语句：只能查询和修改 [sheet1$] 中的数据。";
  }
  if (message.find("syntax error") != std::string::npos) {
    // Takes the token between near " and the last ": syntax error. For near "selct": syntax error,
    // open is 0, close is 11, and substr(6, 5) is selct. An empty token (close equal to open + 6)
    // or another shape gets the plain sentence.
    size_t open = message.find("near \"");
    if (open != std::string::npos) {
      size_t close = message.rfind("\": syntax error");
      if (close != std::string::npos && close > open + 6) {
        return "语句有误：“" + Utf8ToText(message.substr(open + 6, close - open - 6)) + "”附近有语法错误。";
      }
    }
    return "语句有误：有语法错误。";
  }
  // Exact matches: these messages carry no detail.
  if (message == "incomplete input") return "语句有误：语句不完整。";
  if (auto token = after("unrecognized token: ")) return "语句有误：无法识别 " + *token + "。";
  if (message == "interrupted") return "语句运行时间过长，已停止。";
  // Anything else shows SQLite's own text in parentheses, so no message is dropped.
  return "语句无法执行（" + Utf8ToText(message) + "）。";
}

Text TableErrorText(const TableError& error) {
  // The column name is converted only in the cases that use it.
  const auto name = [&] { return Utf8ToText(error.column); };
  switch (error.code) {
    case TableErrorCode::None:
      return Text();
    case TableErrorCode::EmptyStatement:
      // Worded by SourceErrorText so this error reads the same from both paths.
      return SourceErrorText(SourceError::EmptyStatement);
    case TableErrorCode::NotAllowed:
      return "不允许的语句：只能查询和修改 [sheet1$] 中的数据。";
    case TableErrorCode::SeveralStatements:
      return "一次只能执行一条语句。";
    case TableErrorCode::NotSelect:
      return "只能用 select 语句查询。";
    case TableErrorCode::NotUpdate:
      return "只能执行 update 语句。";
    case TableErrorCode::TooManyRows:
      return "查询结果超过一百万行，已停止。";
    case TableErrorCode::Sqlite:
      return TranslateSqliteError(error.detail);
    case TableErrorCode::NotANumber:
      return "“" + name() + "”是数字列，不能写入“" + Utf8ToText(error.detail) + "”。";
    case TableErrorCode::BadValue:
      return "“" + name() + "”列不能写入这种值。";
    case TableErrorCode::FormulaCell:
      return "第 " + NumberToText(error.row) + " 行“" + name() + "”列是公式单元格，不能修改。";
  }
  // A code outside the enum falls back on the SQLite detail.
  return TranslateSqliteError(error.detail);
}

Text UpdateFailureText(const UpdateFailure& failure) {
  using Step = UpdateFailure::Step;
  const Text cannot_write = "无法保存工作簿（文件只读、磁盘已满或没有写入权限），工作簿未改动。";
  // Another program has the workbook (its lock, or the file itself): the reason is theirs, and the
  // user can end it.
  const bool held_elsewhere =
      failure.file == xls::XlsErrorCode::Busy || failure.file == xls::XlsErrorCode::InUse;
  // Empty when no file code is set. It is returned only in branches that require Busy, InUse or
  // NoLocks, so it is never empty when shown.
  const Text unchanged = failure.file ? XlsErrorText(*failure.file) + "工作簿未改动。" : Text();
  switch (failure.step) {
    case Step::Turn:
      // Only Busy, InUse and NoLocks keep the file's own wording; any other failure to take the
      // file reads as a write failure.
      if (held_elsewhere || failure.file == xls::XlsErrorCode::NoLocks) return unchanged;
      return cannot_write;
    case Step::Read:
      if (held_elsewhere) return unchanged;
      // The file's own error follows the colon when known.
      if (failure.file) return "工作簿已被其他程序改动，重新读取时失败：" + XlsErrorText(*failure.file);
      return "工作簿已被其他程序改动，重新读取时失败。";
    case Step::Apply:
      // Apply failures come from the statement, not the file, so its table error is shown.
      return TableErrorText(failure.statement);
    case Step::Save:
      if (held_elsewhere) return unchanged;
      // Io on save gets the same write-failure sentence as Turn.
      if (failure.file == xls::XlsErrorCode::Io) return cannot_write;
      if (failure.file) return "无法保存修改：" + XlsErrorText(*failure.file) + "工作簿未改动。";
      if (failure.out_of_memory) return "内存不足，无法保存修改，工作簿未改动。";
      // No file code and enough memory: leave the switch for the generic sentence below.
      break;
  }
  // Also reached for a step outside the enum.
  return "无法保存修改，工作簿未改动。";
}

Text SourceErrorText(SourceError error) {
  switch (error) {
    case SourceError::EmptyStatement:
      return "语句为空。";
    case SourceError::NotOpen:
      return "没有打开工作簿。";
    case SourceError::ReadOnly:
      return "工作簿以只读方式打开，不能修改。";
    case SourceError::NoPath:
      return "连接串中没有工作簿的路径（DBQ）。";
    case SourceError::OutOfMemory:
      return "工作簿太大，内存不足，无法读取。";
    case SourceError::Unreadable:
      return "工作簿无法读取。";
    case SourceError::OdbcNoRecordSet:
      return "语句没有返回记录集。";
    case SourceError::OdbcNotConnected:
      return "没有打开的工作簿连接。";
  }
  // Reached only by a value matching no case.
  return "工作簿无法读取。";
}

Text OdbcOpenFailedText(const Text& diagnostics) {
  return Text("无法通过 ODBC 驱动程序打开工作簿：") + diagnostics;
}
Text OdbcDriverFailedText(const Text& driver) { return "无法通过 ODBC 驱动程序“" + driver + "”打开工作簿。"; }
Text OdbcCannotRunText(const Text& diagnostics) { return Text("无法执行语句：") + diagnostics; }
Text OdbcRejectedText(const Text& diagnostics) { return Text("语句被拒绝：") + diagnostics; }

// Builds the English and Chinese pair for one problem from d. d.row serves as the row number in
// row problems and as the count in MoreCases.
Sentence ProblemSentence(WorkbookProblem problem, const ProblemDetail& d) {
  auto both = [](std::string english, std::string chinese) {
    return Sentence{std::move(english), std::move(chinese)};
  };
  const std::string& name = d.name;
  const std::string count = std::to_string(d.row);
  // A row problem: the sheet row and its serial, then what is wrong with it.
  auto row = [&](const std::string& english, const std::string& chinese) {
    // For row 12 with name "7", the English reads "Row 12 (序号 7)" and then the tail, which brings
    // its own ": " or " is".
    std::string where_english = "Row " + count;
    std::string where_chinese = std::string(Utf8(u8"第 ")) + count + std::string(Utf8(u8" 行"));
    if (!name.empty()) {
      where_english += std::string(Utf8(u8" (序号 ")) + name + ")";
      where_chinese += std::string(Utf8(u8"（序号 ")) + name + std::string(Utf8(u8"）"));
    }
    return both(where_english + english, where_chinese + chinese);
  };
  // A numeric column's cell that is empty, or holds what is not a number.
  auto read_as_empty = [&](const std::string& written) {
    // Returns a fragment, not a sentence; NoSerial and NoLesson put it after the column name.
    if (written.empty()) return both("is empty", std::string(Utf8(u8"是空的")));
    return both("holds " + Quoted(written) + ", not a number, read as empty",
                std::string(Utf8(u8"写的是 ")) + Quoted(written) + std::string(Utf8(u8"，不是数字，读作空")));
  };
  switch (problem) {
    case WorkbookProblem::NoWordSheet:
      return both("There is no sheet named sheet1; the sheets are: " + Join(d.names, ", ") + ".",
                  std::string(Utf8(u8"没有名为 sheet1 的工作表；现有工作表：")) +
                      Join(d.names, Utf8(u8"、")) + std::string(Utf8(u8"。")));
    case WorkbookProblem::MissingColumn:
      return both("The column " + name + " is missing (the first row must name it).",
                  std::string(Utf8(u8"缺少列 ")) + name + std::string(Utf8(u8"（第一行须写明该列名）。")));
    case WorkbookProblem::NotNumbers:
      return both("The column " + name + " is read as text; it must hold numbers.",
                  std::string(Utf8(u8"列 ")) + name + std::string(Utf8(u8" 被读作文本，它应当是数值。")));
    case WorkbookProblem::NotText:
      return both("The column " + name + " is read as numbers; it must hold text.",
                  std::string(Utf8(u8"列 ")) + name + std::string(Utf8(u8" 被读作数值，它应当是文本。")));
    case WorkbookProblem::RepeatedSerial:
      return both(
          std::string(Utf8(u8"序号 ")) + name + " is on more than one row: " + Join(d.names, ", ") + ".",
          std::string(Utf8(u8"序号 ")) + name + std::string(Utf8(u8" 出现在多行：")) +
              Join(d.names, Utf8(u8"、")) + std::string(Utf8(u8"。")));
    case WorkbookProblem::BadFlag:
      return row(std::string(Utf8(u8": 易忘词库 holds ")) + Quoted(d.value) +
                     ", not \"1\", so the word is not on the forgotten-words list.",
                 std::string(Utf8(u8"：易忘词库 的内容是 ")) + Quoted(d.value) +
                     std::string(Utf8(u8"，不是 \"1\"，该词不算在易忘词库中。")));
    case WorkbookProblem::BlankRow:
      return row(" is empty: the drill would show a word without anything in it.",
                 std::string(Utf8(u8" 是空行：背默时会出现一个什么都没有的词。")));
    case WorkbookProblem::NoSerial: {
      const Sentence cell = read_as_empty(d.value);
      return row(
          std::string(Utf8(u8": 序号 ")) + cell.english + ": the drill never shows the word.",
          std::string(Utf8(u8"：序号 ")) + cell.chinese + std::string(Utf8(u8"：背默时永远读不到该词。")));
    }
    case WorkbookProblem::SerialNotWhole:
      return row(
          std::string(
              Utf8(u8": 序号 is not a whole number: the drill fetches another word, or none, in its place.")),
          std::string(Utf8(u8"：序号 不是整数：背默时会读成另一个序号，显示别的词或空白。")));
    case WorkbookProblem::NoLesson: {
      const Sentence cell = read_as_empty(d.value);
      return row(
          std::string(Utf8(u8": 所属课文 ")) + cell.english + ": the word is in no lesson and no volume.",
          std::string(Utf8(u8"：所属课文 ")) + cell.chinese +
              std::string(Utf8(u8"：该词不属于任何一课，也不属于任何一册。")));
    }
    case WorkbookProblem::LessonOutOfRange:
      return row(std::string(Utf8(u8": 所属课文 is ")) + d.value +
                     ", not a whole lesson number from 1 to 48: choosing by lessons may miss the word.",
                 std::string(Utf8(u8"：所属课文 是 ")) + d.value +
                     std::string(Utf8(u8"，不是 1 到 48 的整数课号：按课文选词时可能选不到该词。")));
    case WorkbookProblem::BadCategory:
      return row(
          std::string(Utf8(u8": 词语分类 ")) + (d.value.empty() ? "is empty" : "is " + Quoted(d.value)) +
              std::string(Utf8(
                  u8", neither 单词 nor 短语: the word is missing when only 单词 or only 短语 is chosen.")),
          std::string(Utf8(u8"：词语分类 ")) +
              (d.value.empty() ? std::string(Utf8(u8"是空的"))
                               : std::string(Utf8(u8"是 ")) + Quoted(d.value)) +
              std::string(Utf8(u8"，不是“单词”或“短语”：只选单词或只选短语时不会出现该词。")));
    case WorkbookProblem::NoPrompt:
      return row(": " + Join(d.names, ", ") + " are all empty: the drill has nothing to show as the prompt.",
                 std::string(Utf8(u8"：")) + Join(d.names, Utf8(u8"、")) +
                     std::string(Utf8(u8" 都是空的：背默时没有可以显示的提示。")));
    case WorkbookProblem::MoreCases:
      // Here count is the number of further problems, not a row.
      return both("... and " + count + " more like these",
                  std::string(Utf8(u8"……另有 ")) + count + std::string(Utf8(u8" 处类似问题")));
    case WorkbookProblem::CannotOpen:
      return both("Velumin cannot open the workbook: " + d.value,
                  std::string(Utf8(u8"Velumin 无法打开工作簿：")) + d.value);
    case WorkbookProblem::CannotCount:
      return both("Velumin cannot count the rows of sheet1: " + d.value,
                  std::string(Utf8(u8"Velumin 无法统计 sheet1 的行数：")) + d.value);
  }
  // Reached only by a value matching no case.
  return both("The workbook cannot be used.", std::string(Utf8(u8"工作簿无法使用。")));
}

// For 3 this gives "column 3" and "第 3 列".
Sentence ColumnByNumber(int number) {
  return {"column " + std::to_string(number),
          std::string(Utf8(u8"第 ")) + std::to_string(number) + std::string(Utf8(u8" 列"))};
}

}  // namespace velumin
