// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A vocabulary sheet in several shapes and helpers that send the program's statements, shared by
// the tests that run them in memory and on generated files.
#include <map>
#include <memory>
#include <vector>

#include "core/data_source.h"
#include "workbook/source/tests/sheet_fixture.h"

namespace velumin::testing {

// The word rows by column name. Lessons, categories and flags cover what the statements tell apart:
// a lesson typed as text, a flag typed as a number, flags " 1" and "1.0", a category that is neither
// 单词 nor 短语, a repeated serial, empty 日文 and 中文.
std::vector<std::map<Text, TestCell>> VocabularyRows();

struct Shape {
  const char* what;
  std::vector<Text> columns;
};
// Lesson second or seventh, ten columns, seven columns.
const std::vector<Shape>& Shapes();

// The header and the vocabulary rows in the shape's columns.
TestRows BuildRows(const std::vector<Text>& columns);

Text Str(const FieldValue& v);
// A count statement's integer; -1 when rejected, -2 when its field is no 32-bit integer.
int Count(DataSource& ds, const Text& statement);
// The 序号 of each row of the count statement turned into its row statement, read by name, as many
// as the count said; checks that the record set then stands past its end.
std::vector<Text> Serials(DataSource& ds, const Text& count_statement);

// Opens rows as sheet1: served from memory, or from a workbook file our writer makes
// (statement_sources.cpp).
std::unique_ptr<DataSource> OpenInMemory(const TestRows& rows);
std::unique_ptr<DataSource> OpenFromFile(const TestRows& rows);

}  // namespace velumin::testing
