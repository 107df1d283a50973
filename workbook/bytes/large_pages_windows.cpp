// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Large buffers on Windows: plain memory (its large pages need a privilege users do not have).
#include "workbook/bytes/large_pages.h"

namespace velumin::xls {

void* AllocateLarge(std::size_t bytes) { return ::operator new(bytes); }

void FreeLarge(void* memory, std::size_t) noexcept { ::operator delete(memory); }

}  // namespace velumin::xls
