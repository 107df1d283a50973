// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/tests/vocabulary.h"

#include <gtest/gtest.h>

#include "core/conversions.h"

namespace velumin::testing {

// Each of the nine rows carries all ten column names, so any shape's columns can be looked up with
// at(). Serial 7 appears twice, first with the lesson typed as text "48" and then with lesson 3.
std::vector<std::map<Text, TestCell>> VocabularyRows() {
  // An empty cell, kept apart from Text(""). Rows use it for a missing 日文, 中文 or flag.
  const TestCell none = std::monostate{};
  auto row = [&](double serial, TestCell lesson, const char* kana, TestCell kanji, const char* pos,
                 TestCell chinese, const char* category, TestCell flag) {
    return std::map<Text, TestCell>{
        {"序号", serial},     {"所属课文", lesson}, {"假名", Text(kana)},         {"日文", kanji},
        {"词性", Text(pos)},  {"中文", chinese},    {"词语分类", Text(category)}, {"易忘词库", flag},
        {"备注", Text("注")}, {"难度", 3.0}};
  };
  return {
      row(1, 1.0, "わたし", Text("私"), "代", Text("我"), "单词", Text("1")),
      row(2, 1.0, "あなた", none, "代", Text("你"), "单词", none),
      row(3, 2.0, "がくせい", Text("学生"), "名", Text(""), "单词", Text(" 1")),
      row(4, 24.0, "おはよう", Text(""), "感", Text("早上好"), "短语", Text("1.0")),
      row(5, 25.0, "ありがとう", none, "感", Text("谢谢"), "短语", 1.0),
      row(6, 30.0, "ほん", Text("本"), "名", Text("书"), "单词", none),
      row(7, Text("48"), "えき", Text("駅"), "名", Text("车站"), "单词", Text("1")),
      row(7, 3.0, "でんしゃ", Text("電車"), "名", Text("电车"), "单词", none),
      row(9, 10.0, "たべる", Text("食べる"), "动", Text("吃"), "其他", Text("1")),
  };
}

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"lesson second, category seventh",
       {"序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库"}},
      {"category second, lesson seventh",
       {"序号", "词语分类", "假名", "日文", "词性", "中文", "所属课文", "易忘词库"}},
      {"ten columns",
       {"序号", "所属课文", "假名", "日文", "词性", "中文", "词语分类", "易忘词库", "备注", "难度"}},
      {"seven columns", {"序号", "所属课文", "假名", "日文", "中文", "词语分类", "易忘词库"}},
  };
  return shapes;
}

// Row 0 is the header, holding the shape's names in order. Each word row then takes word.at(name)
// in that same order. For example, the "seven columns" shape leaves out 词性, so its fifth cell is
// 中文. A name outside VocabularyRows makes at() throw.
TestRows BuildRows(const std::vector<Text>& columns) {
  TestRows rows;
  rows.emplace_back();
  for (const Text& name : columns) rows.back().push_back(name);
  for (auto& word : VocabularyRows()) {
    rows.emplace_back();
    for (const Text& name : columns) rows.back().push_back(word.at(name));
  }
  return rows;
}

Text Str(const FieldValue& v) { return ValueToText(v); }

int Count(DataSource& ds, const Text& statement) {
  RecordSetHandle h = ds.Query(statement);
  // A zero handle means the statement was rejected.
  if (h == 0) return -1;
  FieldValue v = ds.ReadField(h, 1);
  ds.CloseRecordSet(h);
  // The record set is closed before the type is checked, so a -2 result leaves no handle open.
  if (!std::holds_alternative<std::int32_t>(v)) return -2;
  return std::get<std::int32_t>(v);
}

// The row statement is read by the name 序号, so the result does not depend on where the shape puts
// that column.
std::vector<Text> Serials(DataSource& ds, const Text& count_statement) {
  const int n = Count(ds, count_statement);
  Text rows = count_statement;
  // Turns "select count(*) from ..." into "select * from ..." by replacing the eight characters of
  // "count(*)" with one '*'. The statement must contain "count(*)", because find returning npos
  // makes replace throw std::out_of_range.
  rows.replace(rows.find("count(*)"), 8, 1, '*');  // a char: g++ 12 -O3 warns falsely (-Wrestrict) on "*"
  RecordSetHandle h = ds.Query(rows);
  std::vector<Text> serials;
  // Exactly n rows are read and advanced past. When Count returned -1 or -2, the loop does not
  // run.
  for (int i = 0; i < n; ++i) {
    serials.push_back(Str(ds.ReadField(h, Text("序号"))));
    ds.MoveNext(h);
  }
  EXPECT_EQ(ds.ReadField(h, Text("序号")),
            FieldValue(0.0));  // past the end: the numeric column's empty value
  ds.CloseRecordSet(h);
  return serials;
}

}  // namespace velumin::testing
