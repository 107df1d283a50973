// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The word sheet as the program takes it from a workbook, written once for the data source and for
// velumin-query (whose --check promises to say whether the program will accept a workbook): which
// stream holds the workbook, which sheet the statements call [sheet1$], the columns the statements
// need with their kinds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "workbook/biff/workbook_model.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/source/sheet_layout.h"
#include "workbook/xls_error.h"

namespace velumin {

inline constexpr char kWorkbookStream[] = "Workbook";

// The Workbook stream (Excel 97-2003): a view into the file's image where its sectors follow one
// another, else a copy kept in `copy`. An Excel 95 "Book" stream is refused as OldFormat, a file
// with neither as NoWorkbookStream. Throws xls::XlsError.
std::span<const std::uint8_t> WorkbookStream(const xls::CompoundFile& file, std::vector<std::uint8_t>& copy);

inline constexpr char kWordSheetName[] = "sheet1";

// The sheet [sheet1$] names: the first worksheet called sheet1, its name compared as SQL compares
// names (ASCII letters without regard to case, so "Sheet1" counts). Nullopt when there is none.
std::optional<std::size_t> FindWordSheet(const xls::WorkbookModel& model);

// A column the program's statements name, with the kind they rely on. UTF-8.
struct RequiredColumn {
  std::string_view name;
  bool numeric;
};
enum class WordColumn { Serial, Lesson, Category, Flag };
// 序号 (numbers), 所属课文 (numbers), 词语分类 (text), 易忘词库 (text), in that order.
const std::array<RequiredColumn, 4>& RequiredColumns();
const RequiredColumn& Required(WordColumn column);
// A column of the layout by name, compared as SQL compares names; nullptr when there is none.
const SheetColumn* FindColumn(const SheetLayout& layout, std::string_view name);

}  // namespace velumin
