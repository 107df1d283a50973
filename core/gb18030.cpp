// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/gb18030.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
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

// The encoder's view of the tables, made once in one pass over the two-byte table: for each BMP
// code point its two-byte code (0x8140..0xFEFE), 0 where there is none. Code points without one
// are looked up in the four-byte runs, kept in code point order. The two-byte codes that hold
// supplementary characters are kept aside, since they win over the linear form.
class EncodeTable {
 public:
  static const EncodeTable& Get() {
    static const EncodeTable table;
    return table;
  }

  std::uint16_t TwoByte(char32_t bmp) const { return two_byte_[bmp]; }
  const std::vector<FourByteRun>& runs() const { return runs_; }
  const std::vector<std::pair<char32_t, std::uint16_t>>& supplementary() const { return supplementary_; }

 private:
  EncodeTable() : runs_(kFourByteRuns, kFourByteRuns + kFourByteRunCount) {
    const std::uint32_t* cp = kTwoByte;
    const auto row = [&](std::uint32_t code, std::uint32_t end) {
      for (; code <= end; ++code, ++cp) {
        if (*cp < 0x10000)
          two_byte_[*cp] = static_cast<std::uint16_t>(code);  // a hole (0) lands on ASCII's slot, never read
        else
          supplementary_.emplace_back(*cp, static_cast<std::uint16_t>(code));
      }
    };
    for (std::uint32_t lead = 0x8100; lead <= 0xFE00; lead += 0x100) {
      row(lead | 0x40, lead | 0x7E);
      row(lead | 0x80, lead | 0xFE);
    }
    std::sort(runs_.begin(), runs_.end(),
              [](const FourByteRun& a, const FourByteRun& b) { return a.code_point < b.code_point; });
    std::sort(supplementary_.begin(), supplementary_.end());
  }

  // No initialiser: the one table has static storage, which starts zero-filled at no cost.
  std::array<std::uint16_t, 0x10000> two_byte_;
  std::vector<FourByteRun> runs_;                                  // sorted by code point
  std::vector<std::pair<char32_t, std::uint16_t>> supplementary_;  // sorted by code point
};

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
  if (linear >= kSupplementaryStart && linear < kSupplementaryEnd)
    return {0x10000 + linear - kSupplementaryStart, 4};
  if (linear >= kFourByteBmpEnd) return {};
  // The last run that starts at or before the index.
  const FourByteRun* end = kFourByteRuns + kFourByteRunCount;
  const FourByteRun* run = std::upper_bound(
      kFourByteRuns, end, linear, [](std::uint32_t l, const FourByteRun& r) { return l < r.linear; });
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
  const EncodeTable& table = EncodeTable::Get();
  if (code_point < 0x10000) {
    if (const std::uint16_t code = table.TwoByte(code_point)) {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
      return true;
    }
    // The last run that starts at or before the code point.
    const auto run = std::upper_bound(table.runs().begin(), table.runs().end(), code_point,
                                      [](char32_t c, const FourByteRun& r) { return c < r.code_point; });
    if (run == table.runs().begin()) return false;
    const FourByteRun& r = *std::prev(run);
    if (code_point - r.code_point >= r.count) return false;
    AppendFourByte(r.linear + (code_point - r.code_point), out);
    return true;
  }
  if (code_point > 0x10FFFF) return false;
  const auto it = std::lower_bound(table.supplementary().begin(), table.supplementary().end(),
                                   std::pair<char32_t, std::uint16_t>(code_point, 0));
  if (it != table.supplementary().end() && it->first == code_point) {
    out.push_back(static_cast<char>(it->second >> 8));
    out.push_back(static_cast<char>(it->second & 0xFF));
    return true;
  }
  AppendFourByte(kSupplementaryStart + (code_point - 0x10000), out);
  return true;
}

}  // namespace velumin::gb18030
