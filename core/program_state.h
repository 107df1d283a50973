// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program state: everything the handlers share, from process start to process end.
// One struct, owned by the process and handed to every handler, so a test can make a fresh one.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/data_source.h"
#include "core/text.h"

namespace velumin {

// One word record: eight fields in sheet column order. Field k (1-based) is element k-1.
using 词条 = std::array<Text, 8>;

struct 程序状态 {
  std::vector<词条> 背默词表;  // the drill, one row per word; row r (1-based) is element r-1
  // The serial of each row of 背默词表, the integer its row was fetched by (read by the name 序号);
  // none for a serial the sheet no longer holds. The marks are built from it, never from a cell.
  std::vector<std::optional<std::int32_t>> 背默序号;
  std::vector<std::int32_t> 已选序号;  // serials of the chosen library, in the order read
  std::vector<std::int32_t> 抽取序号;  // serials of the latest random draw, in the order drawn
  std::int32_t 当前位置 = 0;           // 1-based row of 背默词表 on screen
  Text SQL语句;                        // the last statement built anywhere
  RecordSetHandle 记录集句柄 = 0;      // 0: no record set
  Text 词汇表路径;
  std::int32_t 已选总数 = 0;
  std::array<std::int32_t, 5> 热键标识{};
};

// Number of words in the drill, as a real: the list's size in bytes of 8-byte entries over 8.0. Kept
// so on purpose, with the 1e-7 comparison 下一个 makes against it: this is how the program has always
// counted and compared the drill's length, and it is exact for any list a sheet can hold. Do not
// "simplify" it to the size or the comparison to ==.
double 行数(const 程序状态& 状态);

// Releases every text and list; run once at process end.
void 清理程序状态(程序状态& 状态);

}  // namespace velumin
