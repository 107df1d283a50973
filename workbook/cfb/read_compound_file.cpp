// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading a compound file: the header, the allocation tables, the directory tree and the mini
// stream, every sector number and chain checked; then streams by name.
#include <algorithm>
#include <cstring>
#include <optional>

#include "core/unicode.h"
#include "workbook/cfb/cfb_format.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/cfb/sector_chains.h"

namespace velumin::xls {

namespace cfb {
namespace {

// Checks the signature, version and sector sizes, then collects the allocation table's sector
// numbers, first from the header's own index slots and then from the chain of index sectors,
// reading each table sector's entries into p.fat in order.
void ReadHeaderAndFat(std::span<const std::uint8_t> bytes, Parsed& p) {
  if (bytes.empty()) Fail(XlsErrorCode::Empty, "the file is empty");
  // Only as many signature bytes as the file holds are compared, so a short file whose bytes match
  // the signature's start goes on to the Truncated check instead of being called foreign.
  const std::size_t sig_len = std::min<std::size_t>(bytes.size(), sizeof kSignature);
  if (std::memcmp(bytes.data(), kSignature, sig_len) != 0) {
    // Zip archives start with "PK", so an .xlsx handed in by mistake gets its own message.
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K')
      Fail(XlsErrorCode::NotCompoundFile, "not an Excel 97-2003 workbook (a zip file, such as an .xlsx)");
    Fail(XlsErrorCode::NotCompoundFile, "not an Excel 97-2003 workbook (no compound file signature)");
  }
  // 512 bytes are enough to read every header field used below; version 4 needs more and is
  // checked once the sector size is known.
  if (bytes.size() < 512) Fail(XlsErrorCode::Truncated, "the file ends inside its header");
  const std::uint8_t* h = bytes.data();
  const std::uint16_t major = U16(h + kHdrMajorVersion);
  const std::uint16_t shift = U16(h + kHdrSectorShift);
  if (U16(h + kHdrByteOrder) != 0xFFFE) Fail(XlsErrorCode::Corrupt, "bad byte order mark in the header");
  // Only the two pairings are accepted: shift 9 gives 2^9 = 512-byte sectors, shift 12 gives 2^12
  // = 4096.
  if (major == 3 && shift == 9) {
    p.version = 3;
    p.sector_size = 512;
  } else if (major == 4 && shift == 12) {
    p.version = 4;
    p.sector_size = 4096;
  } else {
    Fail(XlsErrorCode::Corrupt, "unknown compound file version or sector size");
  }
  // Shift 6 means 64-byte mini sectors, the only size accepted.
  if (U16(h + kHdrMiniSectorShift) != 6) Fail(XlsErrorCode::Corrupt, "unknown mini sector size");
  // The header fills a whole sector, so a version-4 file must hold at least 4096 bytes.
  p.header_size = p.sector_size;
  if (bytes.size() < p.header_size) Fail(XlsErrorCode::Truncated, "the file ends inside its header");

  const std::uint64_t eps = p.EntriesPerSector();
  p.declared_fat_sectors = U32(h + kHdrNumFatSectors);
  // For example, 2 declared table sectors of 512 bytes, 128 entries each, can address 256 sectors;
  // this decides below whether a sector past the end means a cut-off file or a bad number.
  const std::uint64_t fat_capacity = static_cast<std::uint64_t>(p.declared_fat_sectors) * eps;
  // The vector grows only after the sector is known to lie inside the file, so a huge sector
  // number fails before anything is allocated for it.
  std::vector<bool> seen_meta;  // grows with real sectors only
  auto check_meta_sector = [&](std::uint32_t s, const char* what) {
    if (s > kMaxRegSect) Fail(XlsErrorCode::Corrupt, std::string(what) + ": bad sector number");
    if (p.SectorOffset(s) + p.sector_size > bytes.size()) {
      if (s < fat_capacity) Fail(XlsErrorCode::Truncated, std::string("the file ends before its ") + what);
      Fail(XlsErrorCode::Corrupt, std::string(what) + " points past the end of the file");
    }
    if (seen_meta.size() <= s) seen_meta.resize(s + 1, false);  // s lies inside the file
    // A sector met twice among table and index sectors would let the index loop, so it is
    // rejected.
    if (seen_meta[s]) Fail(XlsErrorCode::Corrupt, std::string(what) + ": a sector is used twice");
    seen_meta[s] = true;
  };
  auto read_fat_sector = [&](std::uint32_t s) {
    check_meta_sector(s, "allocation table");
    p.fat_sectors.push_back(s);
    const std::uint8_t* q = bytes.data() + p.SectorOffset(s);
    for (std::uint64_t i = 0; i < eps; ++i) p.fat.push_back(U32(q + 4 * i));
  };

  // Header slots are read only until the declared count is reached; the rest are ignored.
  for (std::size_t i = 0; i < kHeaderDifatEntries && p.fat_sectors.size() < p.declared_fat_sectors; ++i)
    read_fat_sector(U32(h + kHdrDifat + 4 * i));
  std::uint32_t d = U32(h + kHdrFirstDifat);
  const std::uint32_t declared_difat = U32(h + kHdrNumDifat);
  while (p.fat_sectors.size() < p.declared_fat_sectors) {
    // Each index sector also passes check_meta_sector, which forbids repeats and sectors outside
    // the file, so this loop cannot run forever.
    if (d == kEndOfChain || d == kFreeSect || p.difat_sectors.size() >= declared_difat)
      Fail(XlsErrorCode::Corrupt, "the allocation table index is shorter than the header says");
    check_meta_sector(d, "allocation table index");
    p.difat_sectors.push_back(d);
    const std::uint8_t* q = bytes.data() + p.SectorOffset(d);
    // The last entry of each index sector links to the next index sector, so only eps - 1 entries
    // name table sectors: 127 in a 512-byte sector.
    for (std::uint64_t i = 0; i + 1 < eps && p.fat_sectors.size() < p.declared_fat_sectors; ++i)
      read_fat_sector(U32(q + 4 * i));
    d = U32(q + 4 * (eps - 1));
  }
  // Reached when the header declares zero table sectors.
  if (p.fat.empty()) Fail(XlsErrorCode::Corrupt, "the file has no allocation table");
}

void ReadDirectory(std::span<const std::uint8_t> bytes, Parsed& p) {
  const ChainReader reader(bytes, p);
  const std::uint8_t* h = bytes.data();
  p.dir_sectors = reader.Walk(U32(h + kHdrFirstDirSector), 1, ChainReader::Tail::Strict, "directory");
  for (const std::uint32_t s : p.dir_sectors) {
    // Each directory sector must lie wholly inside the file before its entries are read.
    if (p.SectorOffset(s) + p.sector_size > bytes.size()) reader.PastEnd(s, "directory");
    const std::uint8_t* q = bytes.data() + p.SectorOffset(s);
    // With the standard 128-byte entry this is 4 entries per 512-byte sector and 32 per 4096.
    for (std::size_t k = 0; k < p.sector_size / kDirEntrySize; ++k) {
      const std::uint8_t* e = q + k * kDirEntrySize;
      DirEntry de;
      // The stored length is in bytes; halving it and capping at 32 units keeps a bad length
      // inside the name field, and the first zero unit ends the name.
      const std::size_t units = std::min<std::size_t>(U16(e + kDeNameLen) / 2, 32);
      for (std::size_t i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(U16(e + 2 * i));
        if (c == 0) break;
        de.name += c;
      }
      de.type = e[kDeType];
      de.left = U32(e + kDeLeft);
      de.right = U32(e + kDeRight);
      de.child = U32(e + kDeChild);
      de.start = U32(e + kDeStart);
      // Version 3 has a 32-bit size; real files carry garbage in the upper half.
      de.size = p.version == 3 ? U32(e + kDeSize) : U64(e + kDeSize);
      p.entries.push_back(std::move(de));
    }
  }
  // Entry 0 must be the root storage; its child starts the tree, and its start and size give the
  // mini stream.
  if (p.entries.empty() || p.entries[0].type != kTypeRoot)
    Fail(XlsErrorCode::Corrupt, "the directory has no root entry");

  // The root storage's children form a binary tree; a node met twice is a loop.
  std::vector<bool> seen(p.entries.size(), false);
  // The root is marked seen so that any link back to entry 0 counts as a loop.
  seen[0] = true;
  std::vector<std::uint32_t> stack;
  std::uint32_t node = p.entries[0].child;
  auto check = [&](std::uint32_t id) {
    if (id == kNoStream) return;
    if (id >= p.entries.size()) Fail(XlsErrorCode::Corrupt, "directory entry number out of range");
    if (seen[id]) Fail(XlsErrorCode::Corrupt, "the directory tree loops");
    if (p.entries[id].type != kTypeStream && p.entries[id].type != kTypeStorage)
      Fail(XlsErrorCode::Corrupt, "the directory tree holds an entry of a bad type");
    seen[id] = true;
  };
  check(node);
  // An explicit stack keeps a deep or skewed tree from exhausting the call stack; streams are
  // listed in the order this walk visits them, which is the order StreamNames returns.
  while (node != kNoStream || !stack.empty()) {  // in-order walk
    while (node != kNoStream) {
      stack.push_back(node);
      node = p.entries[node].left;
      check(node);
    }
    const std::uint32_t id = stack.back();
    stack.pop_back();
    if (p.entries[id].type == kTypeStream) p.root_streams.push_back(id);
    node = p.entries[id].right;
    check(node);
  }

  // Storages below the root (VBA projects, for instance) are only read to know whose sectors are
  // whose; a broken tree down there is noted, not fatal.
  p.all_streams = p.root_streams;
  // Storages reached from the root tree seed the nested walk; seen is shared, so an entry already
  // reached from the root is not taken twice.
  std::vector<std::uint32_t> storages;
  for (std::uint32_t id = 1; id < p.entries.size(); ++id)
    if (seen[id] && p.entries[id].type == kTypeStorage) storages.push_back(id);
  while (!storages.empty()) {
    const std::uint32_t storage = storages.back();
    storages.pop_back();
    std::vector<std::uint32_t> todo = {p.entries[storage].child};
    while (!todo.empty()) {
      const std::uint32_t id = todo.back();
      todo.pop_back();
      if (id == kNoStream) continue;
      // Damage below the root only sets the flag and skips that node, so a broken nested storage
      // never stops the workbook from opening.
      if (id >= p.entries.size() || seen[id] ||
          (p.entries[id].type != kTypeStream && p.entries[id].type != kTypeStorage)) {
        p.nested_tree_damaged = true;
        continue;
      }
      seen[id] = true;
      if (p.entries[id].type == kTypeStream) p.all_streams.push_back(id);
      if (p.entries[id].type == kTypeStorage) storages.push_back(id);
      todo.push_back(p.entries[id].left);
      todo.push_back(p.entries[id].right);
    }
  }
}

// The root entry's start and size describe the mini stream's chain of regular sectors; the mini
// allocation table is a separate chain named in the header.
void ReadMini(std::span<const std::uint8_t> bytes, Parsed& p) {
  const ChainReader reader(bytes, p);
  const std::uint8_t* h = bytes.data();
  const DirEntry& root = p.entries[0];
  p.mini_size = root.size;
  if (p.mini_size > 0) {
    // A 1000-byte mini stream in 512-byte sectors needs CeilDiv(1000, 512) = 2 sectors.
    p.mini_sectors = reader.Walk(root.start, CeilDiv(p.mini_size, p.sector_size), ChainReader::Tail::Lenient,
                                 "mini stream");
  }
  const std::uint32_t first = U32(h + kHdrFirstMiniFat);
  // The mini table is read only when the header gives both a start sector and a nonzero sector
  // count.
  if (first != kEndOfChain && first != kFreeSect && U32(h + kHdrNumMiniFat) > 0) {
    p.minifat_sectors = reader.Walk(first, 1, ChainReader::Tail::Strict, "mini allocation table");
    for (const std::uint32_t s : p.minifat_sectors) {
      if (p.SectorOffset(s) + p.sector_size > bytes.size()) reader.PastEnd(s, "mini allocation table");
      const std::uint8_t* q = bytes.data() + p.SectorOffset(s);
      for (std::uint64_t i = 0; i < p.EntriesPerSector(); ++i) p.minifat.push_back(U32(q + 4 * i));
    }
  }
}

}  // namespace

// Converts the wanted name to UTF-16 and compares it to each root-level stream with SameName;
// index, when given, receives the entry's number.
const DirEntry* FindRootStream(const Parsed& p, const std::string& name, std::uint32_t* index) {
  const std::optional<std::u16string> wanted = CheckedUtf8ToUtf16(name);
  if (!wanted) return nullptr;  // no stream has a name that is not text
  for (const std::uint32_t id : p.root_streams) {
    if (SameName(p.entries[id].name, *wanted)) {
      if (index) *index = id;
      return &p.entries[id];
    }
  }
  return nullptr;
}

}  // namespace cfb

using namespace cfb;

CompoundFile CompoundFile::Parse(std::span<const std::uint8_t> file_bytes) {
  return Parse(ByteBuffer(file_bytes.begin(), file_bytes.end()));
}

// The order matters: reading the directory needs the allocation table for its chain, and the mini
// stream needs the root entry from the directory.
void cfb::ParseInPlace(std::span<const std::uint8_t> bytes, Parsed& p) {
  ReadHeaderAndFat(bytes, p);
  ReadDirectory(bytes, p);
  ReadMini(bytes, p);
}

// Parsing runs before the bytes move into the object, so a throw leaves no half-built
// CompoundFile; copies of the result share one Parsed through the shared_ptr.
CompoundFile CompoundFile::Parse(ByteBuffer file_bytes) {
  auto p = std::make_shared<Parsed>();
  ParseInPlace(file_bytes, *p);
  CompoundFile cf;
  cf.bytes_ = std::move(file_bytes);
  cf.parsed_ = std::move(p);
  return cf;
}

int CompoundFile::version() const { return parsed_->version; }

std::vector<std::string> CompoundFile::StreamNames() const {
  std::vector<std::string> names;
  for (const std::uint32_t id : parsed_->root_streams)
    names.push_back(Utf16ToUtf8(parsed_->entries[id].name));
  return names;
}

bool CompoundFile::HasStream(const std::string& name) const {
  return FindRootStream(*parsed_, name) != nullptr;
}

std::optional<std::span<const std::uint8_t>> CompoundFile::StreamInPlace(const std::string& name) const {
  const DirEntry* e = FindRootStream(*parsed_, name);
  if (!e) Fail(XlsErrorCode::NoWorkbookStream, "the file holds no stream named " + name);
  // Streams below the cutoff live in mini sectors inside the mini stream, so the caller falls back
  // to ReadStream.
  if (e->size < kMiniCutoff) return std::nullopt;  // mini sectors are not worth it
  const ChainReader reader(bytes_, *parsed_);
  const auto chain =
      reader.Walk(e->start, CeilDiv(e->size, parsed_->sector_size), ChainReader::Tail::Stop, "stream");
  // Sectors 5, 6, 7 pass; 5, 7 fails, and the caller then copies with ReadStream.
  for (std::size_t i = 1; i < chain.size(); ++i)
    if (chain[i] != chain[i - 1] + 1) return std::nullopt;
  const std::uint64_t from = parsed_->SectorOffset(chain.front());
  // Written as a subtraction so that from + size cannot overflow; the whole stream must fit
  // between its first sector's offset and the end of the file.
  if (from > bytes_.size() || e->size > bytes_.size() - from) reader.PastEnd(chain.back(), "stream");
  return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(from),
                                                       static_cast<std::size_t>(e->size));
}

// ChainReader walks the entry's chain and copies its bytes; broken chains throw from there.
std::vector<std::uint8_t> CompoundFile::ReadStream(const std::string& name) const {
  const DirEntry* e = FindRootStream(*parsed_, name);
  if (!e) Fail(XlsErrorCode::NoWorkbookStream, "the file holds no stream named " + name);
  return ChainReader(bytes_, *parsed_).ReadEntry(*e, "stream");
}

}  // namespace velumin::xls
