// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The fingerprint of a workbook's content, with which the outside-edit check tells a rewrite of the
// same size and time from our own content.
#include <cstdint>
#include <span>

namespace velumin::xls {

// Our own 64-bit content hash in the manner of xxHash64: four independent lanes of 8-byte
// multiply-rotate steps over 32-byte stripes, then the tail and a final avalanche. Not
// cryptographic: it tells an outside rewrite of the same size and time from our own content.
std::uint64_t ContentHash(std::span<const std::uint8_t> bytes);

}  // namespace velumin::xls
