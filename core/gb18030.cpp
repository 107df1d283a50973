// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/gb18030.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/gb18030_table.h"

namespace velumin::gb18030 {
namespace {

constexpr std::uint32_t kSupplementaryStart = kFourByteSupplementaryStart;
constexpr std::uint32_t kSupplementaryEnd = kSupplementaryStart + 0x100000;

std::uint32_t TrailIndex(unsigned char trail) { return trail < 0x7F ? trail - 0x40u : trail - 0x41u; }

void AppendFourByte(std::uint32_t linear, std::string& out) {
  out.push_back(static_cast<char>(0x81 + linear / 12600));
  out.push_back(static_cast<char>(0x30 + linear / 1260 % 10));
  out.push_back(static_cast<char>(0x81 + linear / 10 % 126));
  out.push_back(static_cast<char>(0x30 + linear % 10));
}

// The encoder's view of the tables, inverted once: for each BMP code point its two-byte code
// (0x8140..0xFEFE) or 0x10000 + its four-byte linear index; 0 where there is none. The two-byte
// codes that hold supplementary characters are kept aside, since they win over the linear form.
struct EncodeTable {
  std::array<std::uint32_t, 0x10000> bmp{};
  std::vector<std::pair<char32_t, std::uint16_t>> supplementary;  // sorted by code point

  EncodeTable() {
    for (const FourByteRun* run = kFourByteRuns; run != kFourByteRuns + kFourByteRunCount; ++run)
      for (std::uint32_t i = 0; i < run->count; ++i) bmp[run->code_point + i] = 0x10000 + run->linear + i;
    for (std::uint32_t i = 0; i < kTwoByteCount; ++i) {
      const std::uint32_t cp = kTwoByte[i];
      if (cp == 0) continue;
      const std::uint32_t trail = i % 190 < 0x3F ? 0x40 + i % 190 : 0x41 + i % 190;
      const auto code = static_cast<std::uint16_t>((0x81 + i / 190) << 8 | trail);
      if (cp < 0x10000)
        bmp[cp] = code;
      else
        supplementary.emplace_back(cp, code);
    }
    std::sort(supplementary.begin(), supplementary.end());
  }
};

const EncodeTable& Encoder() {
  static const auto table = std::make_unique<EncodeTable>();
  return *table;
}

}  // namespace

Decoded DecodeOne(std::string_view in) {
  if (in.empty()) return {};
  const auto b1 = static_cast<unsigned char>(in[0]);
  if (b1 < 0x80) return {b1, 1};
  if (b1 == 0x80 || b1 == 0xFF || in.size() < 2) return {};
  const auto b2 = static_cast<unsigned char>(in[1]);
  if (b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F) {
    const std::uint32_t cp = kTwoByte[(b1 - 0x81u) * 190 + TrailIndex(b2)];
    return cp ? Decoded{cp, 2} : Decoded{};
  }
  if (b2 < 0x30 || b2 > 0x39 || in.size() < 4) return {};
  const auto b3 = static_cast<unsigned char>(in[2]);
  const auto b4 = static_cast<unsigned char>(in[3]);
  if (b3 < 0x81 || b3 == 0xFF || b4 < 0x30 || b4 > 0x39) return {};
  const std::uint32_t linear = ((b1 - 0x81u) * 10 + (b2 - 0x30u)) * 1260 + (b3 - 0x81u) * 10 + (b4 - 0x30u);
  if (linear >= kSupplementaryStart && linear < kSupplementaryEnd) return {0x10000 + linear - kSupplementaryStart, 4};
  if (linear >= kFourByteBmpEnd) return {};
  // The last run that starts at or before the index.
  const FourByteRun* end = kFourByteRuns + kFourByteRunCount;
  const FourByteRun* run =
      std::upper_bound(kFourByteRuns, end, linear, [](std::uint32_t l, const FourByteRun& r) { return l < r.linear; });
  if (run == kFourByteRuns) return {};
  --run;
  if (linear - run->linear >= run->count) return {};
  return {run->code_point + (linear - run->linear), 4};
}

bool EncodeOne(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
    return true;
  }
  const EncodeTable& table = Encoder();
  if (code_point < 0x10000) {
    const std::uint32_t code = table.bmp[code_point];
    if (code == 0) return false;
    if (code < 0x10000) {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      AppendFourByte(code - 0x10000, out);
    }
    return true;
  }
  if (code_point > 0x10FFFF) return false;
  const auto it = std::lower_bound(table.supplementary.begin(), table.supplementary.end(),
                                   std::pair<char32_t, std::uint16_t>(code_point, 0));
  if (it != table.supplementary.end() && it->first == code_point) {
    out.push_back(static_cast<char>(it->second >> 8));
    out.push_back(static_cast<char>(it->second & 0xFF));
    return true;
  }
  AppendFourByte(kSupplementaryStart + (code_point - 0x10000), out);
  return true;
}

}  // namespace velumin::gb18030
