// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/content_hash.h"

#include <cstring>

namespace velumin::xls {
namespace {

// Hashes a byte span to 64 bits: 32-byte stripes feed four lanes, which are merged (or a fixed
// seed is used below 32 bytes); then the length, leftover 8-byte words and single bytes are folded
// in, and a shift-multiply finish spreads every bit. Every Rotl call passes r from 1 to 31, which
// keeps both shifts below 64.
std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

}  // namespace

std::uint64_t ContentHash(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t p1 = 0x9E3779B185EBCA87ull;
  constexpr std::uint64_t p2 = 0xC2B2AE3D27D4EB4Full;
  constexpr std::uint64_t p3 = 0x165667B19E3779F9ull;
  constexpr std::uint64_t p4 = 0x85EBCA77C2B2AE63ull;
  constexpr std::uint64_t p5 = 0x27D4EB2F165667C5ull;
  // Reads 8 unaligned bytes in the machine's byte order, so the hash depends on endianness.
  const auto word = [&](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + at, 8);
    return w;
  };
  const auto round = [](std::uint64_t acc, std::uint64_t w) { return Rotl(acc + w * p2, 31) * p1; };
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::uint64_t h;
  // Example: n = 40 runs one stripe, then one tail word; n = 5 hashes five single bytes.
  if (n >= 32) {
    // Four independent lanes: the multiplications of one step do not wait for each other.
    std::uint64_t v1 = p1 + p2, v2 = p2, v3 = 0, v4 = 0 - p1;
    for (; i + 32 <= n; i += 32) {
      v1 = round(v1, word(i));
      v2 = round(v2, word(i + 8));
      v3 = round(v3, word(i + 16));
      v4 = round(v4, word(i + 24));
    }
    h = Rotl(v1, 1) + Rotl(v2, 7) + Rotl(v3, 12) + Rotl(v4, 18);
    for (const std::uint64_t v : {v1, v2, v3, v4}) h = (h ^ round(0, v)) * p1 + p4;
  } else {
    h = p5;
  }
  h += n;
  for (; i + 8 <= n; i += 8) h = Rotl(h ^ round(0, word(i)), 27) * p1 + p4;
  for (; i < n; ++i) h = Rotl(h ^ (bytes[i] * p5), 11) * p1;
  h ^= h >> 33;
  h *= p2;
  h ^= h >> 29;
  h *= p3;
  h ^= h >> 32;
  return h;
}

}  // namespace velumin::xls
