// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A byte vector whose growth leaves the new bytes as they come: a whole file is read straight into
// it, and zeroing megabytes only for the read to overwrite them cost a tenth of a large load. Large
// ones live in large pages (large_pages.h).
#include <cstdint>
#include <vector>

#include "workbook/bytes/large_pages.h"

namespace velumin::xls {

using ByteBuffer = std::vector<std::uint8_t, LargePageAllocator<std::uint8_t, true>>;

}  // namespace velumin::xls
