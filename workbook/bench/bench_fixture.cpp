// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/bench/bench_fixture.h"

#include <fstream>
#include <stdexcept>

#include "core/encoding.h"
#include "workbook/file/whole_file.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::bench {
namespace {

// Word indexes these tables modulo their length, so any table size works, and each size changes
// how the digits of n are spread over the characters.
const char* const kKana[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ",
                             "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と",
                             "な", "に", "ぬ", "ね", "の", "ま", "み", "む"};
const char* const kKanji[] = {"学", "生", "先", "食", "飲", "見", "行",
                              "来", "書", "読", "話", "聞", "時", "日"};
const char* const kHanzi[] = {"学", "生", "老", "师", "吃", "喝", "看",
                              "去", "来", "写", "读", "说", "听", "天"};
// Indexed by n % 8 further down, so only the first eight entries can ever be picked.
const char* const kParts[] = {"名", "动1", "动2", "动3", "形1", "形2", "副", "寒暄语"};

// A word of 2 to 5 characters picked from `table` by the digits of n.
template <size_t N>
std::string Word(const char* const (&table)[N], unsigned n) {
  std::string out;
  // Length runs from 2 to 5. For example, n = 6 gives 2 + 6 % 4 = 4 characters.
  unsigned length = 2 + n % 4;
  for (unsigned i = 0; i < length; ++i) {
    out += table[n % N];
    // Adding i * 7 + 3 keeps later characters varied once n has been divided down to zero. For
    // example, with n = 0 and N = 28, table[0] comes first, then n becomes 3 and table[3] comes
    // next.
    n = n / N + i * 7 + 3;
  }
  return out;
}

}  // namespace

VocabularyWorkbook WriteVocabularyWorkbook(const std::string& path, int rows) {
  VocabularyWorkbook book;
  xls::WriterSheet sheet;
  sheet.rows.push_back({std::string("序号"), std::string("所属课文"), std::string("假名"),
                        std::string("日文"), std::string("词性"), std::string("中文"),
                        std::string("词语分类"), std::string("易忘词库")});
  for (int i = 0; i < rows; ++i) {
    // Multiplying by the prime 7919 modulo rows gives each row a distinct serial whenever rows has
    // no factor 7919. Computing in long long keeps i * 7919 from overflowing int. For example,
    // with rows = 3000 and i = 1, 7919 % 3000 = 1919, so the serial is 1920.
    double serial = static_cast<double>((static_cast<long long>(i) * 7919) % rows + 1);
    // The first copy happens at i = 996, so there is always a previous serial to copy.
    if (i % 997 == 996) {
      serial = book.serials.back();
      book.duplicated.push_back(serial);
    }
    book.serials.push_back(serial);
    // Unsigned multiplication wraps modulo 2^32 and scatters n. The shifts below give the 日文 and
    // 中文 words different digits of the same n.
    unsigned n = static_cast<unsigned>(i) * 2654435761u;
    std::vector<xls::WriterCell> row;
    row.emplace_back(serial);
    // Lesson numbers rise from 1 to 48 over the sheet. For example, with rows = 3000 and i = 2999,
    // 2999 * 48 / 3000 = 47, so the lesson is 48.
    row.emplace_back(static_cast<double>(1 + static_cast<long long>(i) * 48 / rows));
    book.kana.push_back(Word(kKana, n));
    row.emplace_back(book.kana.back());
    if (i % 13 == 5)
      row.emplace_back();
    else
      row.emplace_back(Word(kKanji, n >> 3));
    row.emplace_back(std::string(kParts[n % 8]));
    if (i % 17 == 7)
      row.emplace_back();
    else
      row.emplace_back(Word(kHanzi, n >> 5));
    row.emplace_back(std::string(i % 5 == 0 ? "短语" : "单词"));
    // Row 0 is flagged, then every 11th row after it.
    if (i % 11 == 0)
      row.emplace_back(std::string("1"));
    else
      row.emplace_back();
    sheet.rows.push_back(std::move(row));
  }
  // The whole sheet is built in memory and written out in one piece.
  xls::WriteWholeFile(path, xls::WriteXls({sheet}));
  return book;
}

std::string ConnectionFor(const std::string& utf8_path) {
  return "DBQ=" + Utf8ToText(utf8_path) + ";DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False";
}

}  // namespace velumin::bench
