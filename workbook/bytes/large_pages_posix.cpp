// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Large buffers on Linux: aligned to a transparent huge page and marked for them, so that the first
// touch of each 2 MiB takes one fault instead of 512. A buffer whose last huge page would be at least
// half used gets all of it, so that its tail is not left to small pages; a shorter tail stays in
// small pages, so that no buffer holds more than half a huge page past its end.
#include <sys/mman.h>

#include <cstdint>

#include "workbook/bytes/large_pages.h"

namespace velumin::xls {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// What is allocated for a buffer of `bytes`.
std::size_t Rounded(std::size_t bytes) {
  const std::size_t tail = bytes % kHugePage;
  return tail >= kHugePage / 2 && bytes <= static_cast<std::size_t>(-1) - kHugePage ? bytes - tail + kHugePage
                                                                                    : bytes;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  const std::size_t size = Rounded(bytes);
  void* memory = ::operator new (size, std::align_val_t{kHugePage});
#ifdef MADV_HUGEPAGE
  // Only advice: where the system has no huge pages to give, the buffer works as it is.
  if (const std::size_t whole = size / kHugePage * kHugePage; whole > 0)
    (void)madvise(memory, whole, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeLarge(void* memory, std::size_t) noexcept {
  ::operator delete (memory, std::align_val_t{kHugePage});
}

}  // namespace velumin::xls
