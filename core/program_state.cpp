// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/program_state.h"

namespace velumin {

double 行数(const 程序状态& 状态) { return static_cast<double>(状态.背默词表.size() * 8) / 8.0; }

void 清理程序状态(程序状态& 状态) {
  // swap with empty values so the memory is really returned, not only the sizes reset
  std::vector<词条>().swap(状态.背默词表);
  std::vector<std::optional<std::int32_t>>().swap(状态.背默序号);
  std::vector<std::int32_t>().swap(状态.已选序号);
  std::vector<std::int32_t>().swap(状态.抽取序号);
  Text().swap(状态.SQL语句);
  Text().swap(状态.词汇表路径);
}

}  // namespace velumin
