// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Memory for the few large buffers of a load (the file's bytes, a sheet's cells), in large pages
// where the system offers them: on some machines the first touch of each small page costs
// microseconds, and a 23,000-word workbook's load touched thousands of them, a third of its time.
// Where the system offers none, plain memory. The platform half: large_pages_posix.cpp or
// large_pages_windows.cpp.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace velumin::xls {

// Buffers from this size on are worth it: one large page.
inline constexpr std::size_t kLargeBuffer = std::size_t{2} << 20;

// Throws std::bad_alloc. FreeLarge takes the size AllocateLarge was given.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// A standard allocator that takes large buffers from AllocateLarge and the rest as usual. With
// `kLeaveUninitialised`, a vector's growth leaves the new elements as they come (for bytes a read
// is about to fill).
template <class T, bool kLeaveUninitialised = false>
struct LargePageAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = LargePageAllocator<U, kLeaveUninitialised>;
  };

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U, kLeaveUninitialised>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) >= kLargeBuffer) return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kLargeBuffer) {
      FreeLarge(p, n * sizeof(T));
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  // resize() default-initialises through this: for bytes, no write at all.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) requires kLeaveUninitialised {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const LargePageAllocator<U, kLeaveUninitialised>&) const noexcept {
    return true;
  }
};

}  // namespace velumin::xls
