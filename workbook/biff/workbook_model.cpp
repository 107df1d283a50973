// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/workbook_model.h"

#include <cstring>

namespace velumin::xls {

std::string_view TextStore::Add(std::string_view text) {
  if (text.empty()) return {};
  constexpr std::size_t kChunk = 64 * 1024;
  bytes_ += text.size();
  if (text.size() > kChunk / 4) {
    // A long text gets a block of its own, so the chunk being filled keeps its room.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    std::memcpy(chunks_.back().get(), text.data(), text.size());
    return {chunks_.back().get(), text.size()};
  }
  if (room_ < text.size()) {
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
    free_ = chunks_.back().get();
    room_ = kChunk;
  }
  char* at = free_;
  std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  room_ -= text.size();
  return {at, text.size()};
}

}  // namespace velumin::xls
