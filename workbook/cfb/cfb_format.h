// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The layout of a Compound File (MS-CFB) as the reader, the stream replacer and the builder share it:
// special sector numbers, header and directory entry fields, and the parsed tables. Not for use
// outside workbook/cfb.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/bytes/little_endian.h"
#include "workbook/cfb/compound_file.h"

namespace velumin::xls::cfb {

constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;

constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint64_t kMiniCutoff = 4096;  // fixed by the format, whatever the header says
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kDirEntrySize = 128;

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Header field offsets.
constexpr std::size_t kHdrMinorVersion = 24;
constexpr std::size_t kHdrMajorVersion = 26;
constexpr std::size_t kHdrByteOrder = 28;
constexpr std::size_t kHdrSectorShift = 30;
constexpr std::size_t kHdrMiniSectorShift = 32;
constexpr std::size_t kHdrNumDirSectors = 40;
constexpr std::size_t kHdrNumFatSectors = 44;
constexpr std::size_t kHdrFirstDirSector = 48;
constexpr std::size_t kHdrMiniCutoff = 56;
constexpr std::size_t kHdrFirstMiniFat = 60;
constexpr std::size_t kHdrNumMiniFat = 64;
constexpr std::size_t kHdrFirstDifat = 68;
constexpr std::size_t kHdrNumDifat = 72;
constexpr std::size_t kHdrDifat = 76;

// Directory entry field offsets.
constexpr std::size_t kDeNameLen = 64;
constexpr std::size_t kDeType = 66;
constexpr std::size_t kDeColor = 67;
constexpr std::size_t kDeLeft = 68;
constexpr std::size_t kDeRight = 72;
constexpr std::size_t kDeChild = 76;
constexpr std::size_t kDeStart = 116;
constexpr std::size_t kDeSize = 120;

constexpr std::uint8_t kTypeUnused = 0;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

using le::PutU16;
using le::PutU32;
using le::PutU64;
using le::U16;
using le::U32;
using le::U64;

[[noreturn]] inline void Fail(XlsErrorCode code, const std::string& what) { throw XlsError(code, what); }

// Directory names compare by length first, then unit by unit in upper case.
inline char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  return c;
}
inline bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  return true;
}
inline bool NameLess(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = UpperUnit(a[i]);
    const char16_t y = UpperUnit(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

// Never wraps: a size near 2^64 (version 4 sizes are 64-bit) must not come out as a few sectors.
inline std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

struct DirEntry {
  std::u16string name;
  std::uint8_t type = kTypeUnused;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

}  // namespace velumin::xls::cfb

namespace velumin::xls {

struct CompoundFile::Parsed {
  int version = 3;
  std::uint32_t sector_size = 512;
  std::size_t header_size = 512;  // the header occupies one whole sector
  std::uint32_t declared_fat_sectors = 0;

  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> fat_sectors;    // in DIFAT order
  std::vector<std::uint32_t> difat_sectors;  // in chain order
  std::vector<std::uint32_t> minifat;
  std::vector<std::uint32_t> minifat_sectors;
  std::vector<std::uint32_t> dir_sectors;
  std::vector<cfb::DirEntry> entries;
  std::vector<std::uint32_t> root_streams;  // entry indices of root-level streams, in tree order
  std::vector<std::uint32_t> all_streams;   // every stream reachable from the root, nested ones too
  bool nested_tree_damaged = false;         // a storage below the root has a broken tree
  std::vector<std::uint32_t> mini_sectors;  // the mini stream's sectors (root entry's chain)
  std::uint64_t mini_size = 0;

  std::uint64_t EntriesPerSector() const { return sector_size / 4; }
  std::uint64_t SectorOffset(std::uint32_t s) const {
    return header_size + static_cast<std::uint64_t>(s) * sector_size;
  }
};

}  // namespace velumin::xls

namespace velumin::xls::cfb {

using Parsed = CompoundFile::Parsed;

// Header, tables and directory of the compound file in `bytes`, read as Parse reads them, into `p`
// without a copy of the bytes. Throws XlsError as Parse does.
void ParseInPlace(std::span<const std::uint8_t> bytes, Parsed& p);

// The root-level stream of that name (case-insensitive), or null; its directory index in *index.
const DirEntry* FindRootStream(const Parsed& p, const std::string& name, std::uint32_t* index = nullptr);

}  // namespace velumin::xls::cfb
