// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A fresh version-3 compound file holding the given root-level streams.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>

#include "core/unicode.h"
#include "workbook/cfb/cfb_format.h"
#include "workbook/cfb/compound_file.h"

namespace velumin::xls {

using namespace cfb;

std::vector<std::uint8_t> CompoundFile::Build(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams) {
  constexpr std::uint32_t ss = 512;
  constexpr std::uint64_t eps = ss / 4;

  struct Item {
    std::u16string name;
    const std::vector<std::uint8_t>* data;
    std::uint32_t start = kEndOfChain;
  };
  std::vector<Item> items;
  for (const auto& [name, data] : streams) {
    std::optional<std::u16string> units = CheckedUtf8ToUtf16(name);
    if (!units) Fail(XlsErrorCode::Unsupported, "stream name is not valid UTF-8: " + name);
    Item it{std::move(*units), &data};
    if (it.name.empty() || it.name.size() > 31)
      Fail(XlsErrorCode::Unsupported, "stream name must have 1 to 31 characters: " + name);
    for (const Item& other : items)
      if (SameName(other.name, it.name)) Fail(XlsErrorCode::Unsupported, "duplicate stream name: " + name);
    if (data.size() > 0x7FFFFFFFu) Fail(XlsErrorCode::Unsupported, "stream too large: " + name);
    items.push_back(std::move(it));
  }

  // Mini stream: the small streams back to back, each padded to whole mini sectors.
  std::uint64_t mini_count = 0;
  std::uint64_t normal_data_sectors = 0;
  for (const Item& it : items) {
    if (it.data->size() < kMiniCutoff)
      mini_count += CeilDiv(it.data->size(), kMiniSectorSize);
    else
      normal_data_sectors += CeilDiv(it.data->size(), ss);
  }
  const std::uint64_t mini_bytes = mini_count * kMiniSectorSize;
  const std::uint64_t dir_sectors = CeilDiv((items.size() + 1) * kDirEntrySize, ss);
  const std::uint64_t minifat_sectors = CeilDiv(mini_count * 4, ss);
  const std::uint64_t ministream_sectors = CeilDiv(mini_bytes, ss);
  const std::uint64_t data_sectors = dir_sectors + minifat_sectors + ministream_sectors + normal_data_sectors;
  std::uint64_t fat_count = 0;
  std::uint64_t difat_count = 0;
  while (true) {
    const std::uint64_t f = CeilDiv(data_sectors + fat_count + difat_count, eps);
    const std::uint64_t d = f > kHeaderDifatEntries ? CeilDiv(f - kHeaderDifatEntries, eps - 1) : 0;
    if (f == fat_count && d == difat_count) break;
    fat_count = f;
    difat_count = d;
  }
  const std::uint64_t total = fat_count + difat_count + data_sectors;
  std::vector<std::uint8_t> out(ss + total * ss, 0);
  std::vector<std::uint32_t> fat(fat_count * eps, kFreeSect);
  auto sector = [&](std::uint64_t s) { return out.data() + ss + s * ss; };

  std::uint32_t next = 0;
  auto chain = [&](std::uint64_t count) {  // consecutive sectors linked in the FAT
    const std::uint32_t first = count ? next : kEndOfChain;
    for (std::uint64_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : kEndOfChain;
    return first;
  };
  std::vector<std::uint32_t> fat_ids;
  for (std::uint64_t i = 0; i < fat_count; ++i) {
    fat_ids.push_back(next);
    fat[next++] = kFatSect;
  }
  std::vector<std::uint32_t> difat_ids;
  for (std::uint64_t i = 0; i < difat_count; ++i) {
    difat_ids.push_back(next);
    fat[next++] = kDifSect;
  }
  const std::uint32_t dir_start = chain(dir_sectors);
  const std::uint32_t minifat_start = chain(minifat_sectors);
  const std::uint32_t ministream_start = chain(ministream_sectors);

  // Header.
  std::uint8_t* h = out.data();
  std::memcpy(h, kSignature, sizeof kSignature);
  PutU16(h + kHdrMinorVersion, 0x003E);
  PutU16(h + kHdrMajorVersion, 3);
  PutU16(h + kHdrByteOrder, 0xFFFE);
  PutU16(h + kHdrSectorShift, 9);
  PutU16(h + kHdrMiniSectorShift, 6);
  PutU32(h + kHdrNumDirSectors, 0);
  PutU32(h + kHdrNumFatSectors, static_cast<std::uint32_t>(fat_count));
  PutU32(h + kHdrFirstDirSector, dir_start);
  PutU32(h + kHdrMiniCutoff, static_cast<std::uint32_t>(kMiniCutoff));
  PutU32(h + kHdrFirstMiniFat, minifat_start);
  PutU32(h + kHdrNumMiniFat, static_cast<std::uint32_t>(minifat_sectors));
  PutU32(h + kHdrFirstDifat, difat_count ? difat_ids.front() : kEndOfChain);
  PutU32(h + kHdrNumDifat, static_cast<std::uint32_t>(difat_count));
  for (std::size_t i = 0; i < kHeaderDifatEntries; ++i)
    PutU32(h + kHdrDifat + 4 * i, i < fat_ids.size() ? fat_ids[i] : kFreeSect);
  for (std::size_t j = 0; j < difat_ids.size(); ++j) {
    std::uint8_t* q = sector(difat_ids[j]);
    for (std::size_t i = 0; i + 1 < eps; ++i) {
      const std::size_t k = kHeaderDifatEntries + j * (eps - 1) + i;
      PutU32(q + 4 * i, k < fat_ids.size() ? fat_ids[k] : kFreeSect);
    }
    PutU32(q + 4 * (eps - 1), j + 1 < difat_ids.size() ? difat_ids[j + 1] : kEndOfChain);
  }

  // Stream data: small ones into the mini stream, the others into their own chains.
  std::vector<std::uint32_t> minifat(minifat_sectors * eps, kFreeSect);
  std::uint32_t next_mini = 0;
  for (Item& it : items) {
    const std::vector<std::uint8_t>& d = *it.data;
    if (d.empty()) continue;
    if (d.size() < kMiniCutoff) {
      const std::uint64_t n = CeilDiv(d.size(), kMiniSectorSize);
      it.start = next_mini;
      for (std::uint64_t i = 0; i < n; ++i, ++next_mini)
        minifat[next_mini] = i + 1 < n ? next_mini + 1 : kEndOfChain;
      std::memcpy(sector(ministream_start) + static_cast<std::uint64_t>(it.start) * kMiniSectorSize, d.data(),
                  d.size());
    } else {
      it.start = chain(CeilDiv(d.size(), ss));
      std::memcpy(sector(it.start), d.data(), d.size());
    }
  }
  for (std::uint64_t i = 0; i < minifat.size(); ++i) PutU32(sector(minifat_start) + 4 * i, minifat[i]);
  for (std::uint64_t i = 0; i < fat.size(); ++i) PutU32(sector(fat_ids[i / eps]) + 4 * (i % eps), fat[i]);

  // Directory: the root, then the streams as a balanced binary search tree. All nodes are black
  // except, when the deepest level is not full, the nodes on it: every path then meets the same
  // number of black nodes, as a red-black tree requires.
  std::vector<std::uint32_t> order(items.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return NameLess(items[a].name, items[b].name); });
  std::vector<std::array<std::uint32_t, 2>> links(items.size(), {kNoStream, kNoStream});
  std::vector<int> depth_of(items.size(), 0);
  std::function<std::uint32_t(std::size_t, std::size_t, int)> build = [&](std::size_t lo, std::size_t hi,
                                                                          int depth) -> std::uint32_t {
    if (lo >= hi) return kNoStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint32_t id = order[mid];
    depth_of[id] = depth;
    links[id][0] = build(lo, mid, depth + 1);
    links[id][1] = build(mid + 1, hi, depth + 1);
    return id + 1;  // directory index: the root entry is 0
  };
  const std::uint32_t tree_root = build(0, order.size(), 1);
  const int deepest = items.empty() ? 0 : *std::max_element(depth_of.begin(), depth_of.end());
  const auto on_deepest = static_cast<std::size_t>(std::count(depth_of.begin(), depth_of.end(), deepest));
  const bool perfect = deepest == 0 || on_deepest == (std::size_t{1} << (deepest - 1));
  std::vector<std::uint8_t> color(items.size(), 1);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!perfect && depth_of[i] == deepest) color[i] = 0;

  auto entry = [&](std::uint32_t index) {
    const std::uint64_t at = static_cast<std::uint64_t>(index) * kDirEntrySize;
    return sector(dir_start + at / ss) + at % ss;
  };
  auto write_entry = [&](std::uint32_t index, const std::u16string& name, std::uint8_t type, std::uint8_t col,
                         std::uint32_t left, std::uint32_t right, std::uint32_t child, std::uint32_t start,
                         std::uint64_t size) {
    std::uint8_t* e = entry(index);
    for (std::size_t i = 0; i < name.size(); ++i) PutU16(e + 2 * i, name[i]);
    PutU16(e + kDeNameLen, static_cast<std::uint16_t>((name.size() + 1) * 2));
    e[kDeType] = type;
    e[kDeColor] = col;
    PutU32(e + kDeLeft, left);
    PutU32(e + kDeRight, right);
    PutU32(e + kDeChild, child);
    PutU32(e + kDeStart, start);
    PutU64(e + kDeSize, size);
  };
  write_entry(0, u"Root Entry", kTypeRoot, 1, kNoStream, kNoStream, tree_root,
              mini_bytes ? ministream_start : kEndOfChain, mini_bytes);
  for (std::uint32_t i = 0; i < items.size(); ++i)
    write_entry(i + 1, items[i].name, kTypeStream, color[i], links[i][0], links[i][1], kNoStream,
                items[i].start, items[i].data->size());
  // Unused entries of the last directory sector: no siblings, no child.
  for (std::uint64_t i = items.size() + 1; i < dir_sectors * (ss / kDirEntrySize); ++i) {
    std::uint8_t* e = entry(static_cast<std::uint32_t>(i));
    PutU32(e + kDeLeft, kNoStream);
    PutU32(e + kDeRight, kNoStream);
    PutU32(e + kDeChild, kNoStream);
  }
  return out;
}

}  // namespace velumin::xls
