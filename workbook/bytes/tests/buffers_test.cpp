// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The load's buffers: every byte of a large one usable and kept as it grows, whatever part of its
// last huge page it fills (the sanitizer build sees a byte past the end or a mismatched free).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "workbook/bytes/byte_buffer.h"
#include "workbook/bytes/large_pages.h"

namespace velumin::xls {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::uint8_t Pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 31 + (i >> 12)); }

TEST(LargeBuffers, EverySizeAroundTheHugePageHoldsItsBytes) {
  // Below the large-buffer size, at it, tails under and over half a huge page, whole pages.
  for (const std::size_t size : {kMiB, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 3 * kMiB - 1, 3 * kMiB,
                                 3 * kMiB + 7, 4 * kMiB, 5 * kMiB + 4095}) {
    ByteBuffer bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = Pattern(i);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size; ++i) wrong += bytes[i] != Pattern(i);
    EXPECT_EQ(wrong, 0u) << size;
  }
}

TEST(LargeBuffers, GrowingKeepsWhatWasThere) {
  // As a read past the expected end grows its buffer: small to large to larger.
  ByteBuffer bytes;
  std::size_t filled = 0;
  for (const std::size_t size : {std::size_t{4096}, 2 * kMiB + 10, 3 * kMiB + 600 * 1024, 7 * kMiB}) {
    bytes.resize(size);
    for (std::size_t i = filled; i < size; ++i) bytes[i] = Pattern(i);
    filled = size;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size; ++i) wrong += bytes[i] != Pattern(i);
    EXPECT_EQ(wrong, 0u) << size;
  }
  bytes.resize(100);  // shrinking keeps the start
  EXPECT_EQ(bytes[99], Pattern(99));
}

TEST(LargeBuffers, OtherTypesAndCopies) {
  struct Cell {
    double number = 1.5;
    std::uint32_t row = 7;
  };
  std::vector<Cell, LargePageAllocator<Cell>> cells(3 * kMiB / sizeof(Cell));
  EXPECT_EQ(cells.back().row, 7u);  // value-initialised: the allocator only places them
  EXPECT_EQ(cells.front().number, 1.5);
  const auto copy = cells;
  EXPECT_EQ(copy.size(), cells.size());
  EXPECT_EQ(copy[12345].row, 7u);
  EXPECT_THROW(LargePageAllocator<Cell>().allocate(static_cast<std::size_t>(-1) / 4),
               std::bad_array_new_length);
}

}  // namespace
}  // namespace velumin::xls
