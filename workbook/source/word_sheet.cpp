// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/word_sheet.h"

#include "core/encoding.h"
#include "workbook/source/statement_lexer.h"

namespace velumin {
namespace {

// This library's narrow literals are GB18030; the names and texts here are UTF-8, as the sheet's are.
std::string_view Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

std::span<const std::uint8_t> WorkbookStream(const xls::CompoundFile& file, std::vector<std::uint8_t>& copy) {
  if (!file.HasStream(kWorkbookStream)) {
    if (file.HasStream("Book")) throw xls::XlsError(xls::XlsErrorCode::OldFormat, "a BIFF5 Book stream");
    throw xls::XlsError(xls::XlsErrorCode::NoWorkbookStream, "no Workbook stream");
  }
  if (const auto in_place = file.StreamInPlace(kWorkbookStream)) return *in_place;
  copy = file.ReadStream(kWorkbookStream);
  return copy;
}

std::optional<std::size_t> FindWordSheet(const xls::WorkbookModel& model) {
  for (std::size_t i = 0; i < model.sheets.size(); ++i)
    if (model.sheets[i].is_worksheet && SameName(model.sheets[i].name, kWordSheetName)) return i;
  return std::nullopt;
}

const std::array<RequiredColumn, 4>& RequiredColumns() {
  static const std::array<RequiredColumn, 4> columns{{
      {Utf8(u8"序号"), true},
      {Utf8(u8"所属课文"), true},
      {Utf8(u8"词语分类"), false},
      {Utf8(u8"易忘词库"), false},
  }};
  return columns;
}

const RequiredColumn& Required(WordColumn column) { return RequiredColumns()[static_cast<std::size_t>(column)]; }

const SheetColumn* FindColumn(const SheetLayout& layout, std::string_view name) {
  for (const auto& column : layout.columns)
    if (SameName(column.name, name)) return &column;
  return nullptr;
}

ErrorWording XlsErrorWording(xls::XlsErrorCode code) {
  using xls::XlsErrorCode;
  switch (code) {
    case XlsErrorCode::Empty: return {"the file is empty", Utf8(u8"工作簿文件是空的（0 字节）")};
    case XlsErrorCode::NotCompoundFile:
      return {"not an Excel 97-2003 workbook (.xls); perhaps an .xlsx or a CSV file renamed .xls",
              Utf8(u8"文件不是 Excel 97-2003 工作簿（.xls）")};
    case XlsErrorCode::Truncated:
      return {"the file is cut short", Utf8(u8"工作簿文件不完整，可能只复制或下载了一部分")};
    case XlsErrorCode::Corrupt: return {"the file is damaged", Utf8(u8"工作簿文件已损坏，无法读取")};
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
    case XlsErrorCode::TooLarge:
      return {"the workbook holds more text than this program loads (256 MB)",
              Utf8(u8"工作簿中的文字太多（超过 256 MB），本程序无法载入")};
  }
  return {"the workbook cannot be used", Utf8(u8"工作簿无法使用")};
}

Text XlsErrorText(xls::XlsErrorCode code) { return Utf8ToText(XlsErrorWording(code).chinese) + "。"; }

}  // namespace velumin
