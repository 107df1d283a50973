// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/word_sheet.h"

#include "workbook/source/statement_lexer.h"

namespace velumin {
namespace {

// This library's narrow literals are GB18030; the names here are UTF-8, as the sheet's are.
std::string_view Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

// The Book stream is looked for only when Workbook is missing, to choose the error. When the
// result is not in place it points into `copy`, which must then outlive it.
std::span<const std::uint8_t> WorkbookStream(const xls::CompoundFile& file, std::vector<std::uint8_t>& copy) {
  if (!file.HasStream(kWorkbookStream)) {
    if (file.HasStream("Book")) throw xls::XlsError(xls::XlsErrorCode::OldFormat, "a BIFF5 Book stream");
    throw xls::XlsError(xls::XlsErrorCode::NoWorkbookStream, "no Workbook stream");
  }
  if (const auto in_place = file.StreamInPlace(kWorkbookStream)) return *in_place;
  copy = file.ReadStream(kWorkbookStream);
  return copy;
}

// Returns the first match; a sheet named sheet1 that is not a worksheet is passed over.
std::optional<std::size_t> FindWordSheet(const xls::WorkbookModel& model) {
  for (std::size_t i = 0; i < model.sheets.size(); ++i)
    if (model.sheets[i].is_worksheet && SameName(model.sheets[i].name, kWordSheetName)) return i;
  return std::nullopt;
}

// Built once on first call. The order follows WordColumn, so Required can index the array by the
// enum's value.
const std::array<RequiredColumn, 4>& RequiredColumns() {
  static const std::array<RequiredColumn, 4> columns{{
      {Utf8(u8"序号"), true},
      {Utf8(u8"所属课文"), true},
      {Utf8(u8"词语分类"), false},
      {Utf8(u8"易忘词库"), false},
  }};
  return columns;
}

// Serial maps to index 0 and Flag to index 3.
const RequiredColumn& Required(WordColumn column) {
  return RequiredColumns()[static_cast<std::size_t>(column)];
}

// Returns the first match, as a pointer into `layout`, valid only while the layout's columns are
// unchanged.
const SheetColumn* FindColumn(const SheetLayout& layout, std::string_view name) {
  for (const auto& column : layout.columns)
    if (SameName(column.name, name)) return &column;
  return nullptr;
}

}  // namespace velumin
