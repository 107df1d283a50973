// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The generated vocabulary workbook the benchmarks and the memory probe work on.
#include <string>
#include <vector>

namespace velumin::bench {

struct VocabularyWorkbook {
  std::vector<double> serials;     // 序号 of each data row, in sheet order
  std::vector<double> duplicated;  // serials that appear on two rows
  std::vector<std::string> kana;   // 假名 of each data row (UTF-8), to tell duplicate rows apart
};

// Writes a fresh workbook: sheet1 with the eight columns and `rows` word rows. Serials are a
// permutation of 1..rows scattered over the sheet (so sheet order is not serial order), with a
// duplicate every 997 rows; a few rows have no 日文 or 中文, every 11th is flagged.
VocabularyWorkbook WriteVocabularyWorkbook(const std::string& path, int rows);

// The connection string the window builds for a path (GB18030).
std::string ConnectionFor(const std::string& utf8_path);

}  // namespace velumin::bench
