// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A byte vector whose growth leaves the new bytes as they come: a whole file is read straight into
// it, and zeroing megabytes only for the read to overwrite them cost a tenth of a large load. Large
// ones live in large pages (large_pages.h).
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "workbook/bytes/large_pages.h"

namespace velumin::xls {

template <class T>
struct UninitialisedAllocator : LargePageAllocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  // resize() of a vector default-initialises through this: for bytes, no write at all.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const UninitialisedAllocator<U>&) const noexcept {
    return true;
  }
};

using ByteBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

}  // namespace velumin::xls
