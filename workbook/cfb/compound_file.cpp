/*
 * Reads a compound file image and can then read or replace its root-level streams, or build a new
 * file from scratch. Parse runs three readers in a fixed order: header and FAT (the FAT sectors
 * come from the header slots, then the DIFAT chain), then the directory tree, then the mini stream
 * and mini FAT. Each later step walks chains through the FAT that the earlier steps filled in. The
 * resulting Parsed tables sit behind a shared pointer beside the kept bytes, and ChainReader and
 * Editor read them. WithStreamReplaced edits copies of those tables in an Editor, then parses the
 * new image again to check it.
 */
#include "workbook/cfb/compound_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

namespace velumin::xls {

namespace {

// Sector numbers above kMaxRegSect are markers, not positions: the FAT uses them to tag DIFAT and
// FAT sectors, chain ends and free entries.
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

// Little-endian readers and writers for header, table and directory fields; the caller must make
// sure the bytes exist.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
  Put32(p, static_cast<std::uint32_t>(v));
  Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Always throws, so a caller may treat the line after a Fail as unreachable on that path.
[[noreturn]] void Fail(XlsErrorCode code, const std::string& what) { throw XlsError(code, what); }

// A high surrogate followed by a low one becomes one code point, for example 0xD83D 0xDE00 gives
// 0x1F600 and four UTF-8 bytes. An unpaired surrogate becomes U+FFFD, so any directory name
// converts without failing.
std::string Utf16ToUtf8(const std::u16string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::uint32_t c = in[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // lone surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Invalid UTF-8 bytes become U+FFFD; names are ours or the caller's, never the file's.
std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<std::uint8_t>(in[i]);
    std::uint32_t c = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      // A multi-byte lead whose sequence runs past the end yields one U+FFFD and moves on by one
      // byte.
      if (i + len > in.size()) {
        c = 0xFFFD;
        len = 1;
      } else {
        // Keeps only the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        c = b & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
          const auto t = static_cast<std::uint8_t>(in[i + k]);
          // On a bad continuation byte only the lead byte is replaced, and the bad byte is read
          // again as the start of the next sequence.
          if ((t & 0xC0) != 0x80) {
            c = 0xFFFD;
            len = 1;
            break;
          }
          c = (c << 6) | (t & 0x3F);
        }
      }
    }
    i += len;
    // Code points above the BMP are split into a surrogate pair, so one decoded character can
    // count as two name units.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Directory names compare by length first, then unit by unit in upper case.
char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  return c;
}
bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  return true;
}
// Length wins before content, so "Zz" sorts before "abc". Equal names under SameName return false
// both ways, which gives the strict weak order that std::sort needs.
bool NameLess(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = UpperUnit(a[i]);
    const char16_t y = UpperUnit(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

// Rounds up, for example 100 bytes in 64-byte mini sectors gives 2. b must not be zero.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The fields of one 128-byte directory entry that the readers use. The defaults describe an unused
// entry with no chain.
struct DirEntry {
  std::u16string name;
  std::uint8_t type = kTypeUnused;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

}  // namespace

// Everything Parse learns about a file, shared by readers and the editor. Sector numbers in the
// vectors index the image through SectorOffset.
struct CompoundFile::Parsed {
  int version = 3;
  std::uint32_t sector_size = 512;
  std::size_t header_size = 512;  // the header occupies one whole sector
  // The FAT sector count from the header, as opposed to fat_sectors, which holds the sectors
  // actually read.
  std::uint32_t declared_fat_sectors = 0;

  // One entry per sector, in FAT sector order; entry s holds the next sector of s's chain or a
  // marker.
  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> fat_sectors;    // in DIFAT order
  std::vector<std::uint32_t> difat_sectors;  // in chain order
  std::vector<std::uint32_t> minifat;
  std::vector<std::uint32_t> minifat_sectors;
  std::vector<std::uint32_t> dir_sectors;
  std::vector<DirEntry> entries;
  std::vector<std::uint32_t> root_streams;   // entry indices of root-level streams, in tree order
  std::vector<std::uint32_t> all_streams;    // every stream reachable from the root, nested ones too
  bool nested_tree_damaged = false;          // a storage below the root has a broken tree
  std::vector<std::uint32_t> mini_sectors;   // the mini stream's sectors (root entry's chain)
  std::uint64_t mini_size = 0;

  // Table entries are 4 bytes: 128 per 512-byte sector, 1024 per 4096-byte sector.
  std::uint64_t EntriesPerSector() const { return sector_size / 4; }
  // Sector 0 starts right after the header: at byte 512 in version 3 and at byte 4096 in version
  // 4.
  std::uint64_t SectorOffset(std::uint32_t s) const {
    return header_size + static_cast<std::uint64_t>(s) * sector_size;
  }
};

namespace {

using Parsed = CompoundFile::Parsed;

// Reads chains over a file image. A sector past the end of the file is "truncated" when the FAT
// says something lives there (the file was cut short) and "corrupt" when nothing should.
class ChainReader {
 public:
  // Keeps references only, so it must not outlive the bytes or the Parsed it reads.
  ChainReader(const std::vector<std::uint8_t>& bytes, const Parsed& p) : bytes_(bytes), p_(p) {}

  // Only the first byte is checked. Copy and the readers check the full range they touch.
  bool SectorStartsInFile(std::uint32_t s) const { return p_.SectorOffset(s) < bytes_.size(); }

  [[noreturn]] void PastEnd(std::uint32_t s, const char* what) const {
    if (s < p_.fat.size() && p_.fat[s] != kFreeSect)
      Fail(XlsErrorCode::Truncated, std::string("the file ends before the ") + what + " it describes");
    Fail(XlsErrorCode::Corrupt, std::string(what) + " points past the end of the file");
  }

  // Follows the FAT chain from start. Takes at least `needed` sectors, strictly checked. Then, by
  // `tail`: stops; or follows links up to END OF CHAIN and stops quietly at the first bad link (a
  // stream's unused tail is not worth refusing a file for); or follows them all strictly (tables
  // and the directory, which have no size of their own).
  enum class Tail { Stop, Lenient, Strict };
  // Each call takes a fresh epoch, so a sector met twice in one walk is a loop, while sectors
  // shared between walks are not flagged here.
  std::vector<std::uint32_t> Walk(std::uint32_t start, std::uint64_t needed, Tail tail, const char* what) const {
    std::vector<std::uint32_t> chain;
    const std::uint32_t epoch = NextEpoch(stamps_, epoch_, p_.fat.size());
    std::uint32_t s = start;
    while (true) {
      // Links are checked strictly until the chain holds `needed` sectors, or throughout for
      // Tail::Strict. Past that point, a bad link under Lenient just ends the chain.
      const bool strict = chain.size() < needed || tail == Tail::Strict;
      if (chain.size() >= needed && tail == Tail::Stop) break;
      if (s == kEndOfChain) {
        if (chain.size() < needed) Fail(XlsErrorCode::Corrupt, std::string(what) + ": sector chain shorter than its size");
        break;
      }
      // A link is bad when it is a marker, lies beyond the FAT, was already visited in this walk,
      // or starts past the end of the file.
      const bool bad = s > kMaxRegSect || s >= p_.fat.size() || stamps_[s] == epoch || !SectorStartsInFile(s);
      if (bad) {
        if (!strict) break;
        if (s > kMaxRegSect || s >= p_.fat.size())
          Fail(XlsErrorCode::Corrupt, std::string(what) + ": sector number out of range");
        if (stamps_[s] == epoch) Fail(XlsErrorCode::Corrupt, std::string(what) + ": sector chain loops");
        PastEnd(s, what);
      }
      stamps_[s] = epoch;
      chain.push_back(s);
      s = p_.fat[s];
    }
    return chain;
  }

  // Appends `count` bytes of sector s at `offset` to out.
  void Copy(std::uint32_t s, std::size_t offset, std::size_t count, std::vector<std::uint8_t>& out,
            const char* what) const {
    // The byte range is checked as a whole, so a short last sector in a cut file ends up in
    // PastEnd.
    const std::uint64_t from = p_.SectorOffset(s) + offset;
    if (from + count > bytes_.size()) PastEnd(s, what);
    out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(from),
               bytes_.begin() + static_cast<std::ptrdiff_t>(from + count));
  }

  // Follows the mini FAT chain from start for `needed` mini sectors; with to_end as in Walk.
  std::vector<std::uint32_t> WalkMini(std::uint32_t start, std::uint64_t needed, bool to_end, const char* what) const {
    std::vector<std::uint32_t> chain;
    const std::uint32_t epoch = NextEpoch(mini_stamps_, mini_epoch_, p_.minifat.size());
    // Mini sectors are valid only below the mini stream's size in 64-byte units: a 640-byte mini
    // stream allows indices 0 to 9.
    const std::uint64_t mini_count = CeilDiv(p_.mini_size, kMiniSectorSize);
    std::uint32_t s = start;
    while (true) {
      const bool strict = chain.size() < needed;
      if (!strict && !to_end) break;
      if (s == kEndOfChain) {
        if (strict) Fail(XlsErrorCode::Corrupt, std::string(what) + ": mini sector chain shorter than its size");
        break;
      }
      // Unlike Walk, nothing here checks the file's length, because the mini stream's host sectors
      // were already walked by ReadMini.
      const bool bad = s > kMaxRegSect || s >= p_.minifat.size() || s >= mini_count || mini_stamps_[s] == epoch;
      if (bad) {
        if (!strict) break;
        if (s < p_.minifat.size() && mini_stamps_[s] == epoch)
          Fail(XlsErrorCode::Corrupt, std::string(what) + ": mini sector chain loops");
        Fail(XlsErrorCode::Corrupt, std::string(what) + ": mini sector outside the mini stream");
      }
      mini_stamps_[s] = epoch;
      chain.push_back(s);
      s = p_.minifat[s];
    }
    return chain;
  }

  std::vector<std::uint8_t> ReadEntry(const DirEntry& e, const char* what) const {
    std::vector<std::uint8_t> out;
    // An empty stream reads as empty without touching any chain, so its start field is never
    // looked at.
    if (e.size == 0) return out;
    // The stored size alone decides where the data lives. For example, 5000 bytes take 10 normal
    // sectors, and the last copy takes 5000 - 9*512 = 392 bytes.
    if (e.size < kMiniCutoff) {
      const auto chain = WalkMini(e.start, CeilDiv(e.size, kMiniSectorSize), false, what);
      std::uint64_t left = e.size;
      for (const std::uint32_t m : chain) {
        const std::uint64_t pos = static_cast<std::uint64_t>(m) * kMiniSectorSize;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kMiniSectorSize));
        // A mini sector never straddles two sectors: 64 divides the sector size.
        Copy(p_.mini_sectors[pos / p_.sector_size], pos % p_.sector_size, n, out, what);
        left -= n;
      }
      return out;
    }
    const auto chain = Walk(e.start, CeilDiv(e.size, p_.sector_size), Tail::Stop, what);
    std::uint64_t left = e.size;
    for (const std::uint32_t s : chain) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, p_.sector_size));
      Copy(s, 0, n, out, what);
      left -= n;
    }
    return out;
  }

 private:
  // Visited marks without clearing: a walk marks with its own epoch, so each walk costs only the
  // length of its chain, however many streams the directory lists.
  static std::uint32_t NextEpoch(std::vector<std::uint32_t>& stamps, std::uint32_t& epoch, std::size_t size) {
    // Stamps are cleared only when the table size changes or the epoch would wrap. The epoch then
    // starts again at 1, so the zeroed stamps never match it.
    if (stamps.size() != size || epoch == UINT32_MAX) {
      stamps.assign(size, 0);
      epoch = 0;
    }
    return ++epoch;
  }

  const std::vector<std::uint8_t>& bytes_;
  const Parsed& p_;
  mutable std::vector<std::uint32_t> stamps_;
  mutable std::vector<std::uint32_t> mini_stamps_;
  mutable std::uint32_t epoch_ = 0;
  mutable std::uint32_t mini_epoch_ = 0;
};

// Fills version, sector size and the FAT. It throws Empty, NotCompoundFile, Truncated or Corrupt
// before anything later depends on those fields.
void ReadHeaderAndFat(const std::vector<std::uint8_t>& bytes, Parsed& p) {
  if (bytes.empty()) Fail(XlsErrorCode::Empty, "the file is empty");
  // Only the bytes present are compared, so a short file that starts with the right signature
  // reaches the Truncated error rather than NotCompoundFile.
  const std::size_t sig_len = std::min<std::size_t>(bytes.size(), sizeof kSignature);
  if (std::memcmp(bytes.data(), kSignature, sig_len) != 0) {
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K')
      Fail(XlsErrorCode::NotCompoundFile, "not an Excel 97-2003 workbook (a zip file, such as an .xlsx)");
    Fail(XlsErrorCode::NotCompoundFile, "not an Excel 97-2003 workbook (no compound file signature)");
  }
  if (bytes.size() < 512) Fail(XlsErrorCode::Truncated, "the file ends inside its header");
  const std::uint8_t* h = bytes.data();
  const std::uint16_t major = Get16(h + kHdrMajorVersion);
  const std::uint16_t shift = Get16(h + kHdrSectorShift);
  if (Get16(h + kHdrByteOrder) != 0xFFFE) Fail(XlsErrorCode::Corrupt, "bad byte order mark in the header");
  // Only two pairs are accepted: version 3 with 512-byte sectors, and version 4 with 4096-byte
  // sectors.
  if (major == 3 && shift == 9) {
    p.version = 3;
    p.sector_size = 512;
  } else if (major == 4 && shift == 12) {
    p.version = 4;
    p.sector_size = 4096;
  } else {
    Fail(XlsErrorCode::Corrupt, "unknown compound file version or sector size");
  }
  if (Get16(h + kHdrMiniSectorShift) != 6) Fail(XlsErrorCode::Corrupt, "unknown mini sector size");
  p.header_size = p.sector_size;
  // In version 4 the header takes a whole 4096-byte sector, so a file between 512 and 4096 bytes
  // is cut short.
  if (bytes.size() < p.header_size) Fail(XlsErrorCode::Truncated, "the file ends inside its header");

  const std::uint64_t eps = p.EntriesPerSector();
  p.declared_fat_sectors = Get32(h + kHdrNumFatSectors);
  // A sector past the end that the declared FAT would still cover means the file was cut. One
  // beyond even that is reported as corrupt.
  const std::uint64_t fat_capacity = static_cast<std::uint64_t>(p.declared_fat_sectors) * eps;
  // Marks FAT and DIFAT sectors already taken, so one sector listed twice fails. The vector grows
  // only up to sectors that lie inside the file.
  std::vector<bool> seen_meta;  // grows with real sectors only
  auto check_meta_sector = [&](std::uint32_t s, const char* what) {
    if (s > kMaxRegSect) Fail(XlsErrorCode::Corrupt, std::string(what) + ": bad sector number");
    if (p.SectorOffset(s) + p.sector_size > bytes.size()) {
      if (s < fat_capacity) Fail(XlsErrorCode::Truncated, std::string("the file ends before its ") + what);
      Fail(XlsErrorCode::Corrupt, std::string(what) + " points past the end of the file");
    }
    if (seen_meta.size() <= s) seen_meta.resize(s + 1, false);  // s lies inside the file
    if (seen_meta[s]) Fail(XlsErrorCode::Corrupt, std::string(what) + ": a sector is used twice");
    seen_meta[s] = true;
  };
  auto read_fat_sector = [&](std::uint32_t s) {
    check_meta_sector(s, "allocation table");
    p.fat_sectors.push_back(s);
    const std::uint8_t* q = bytes.data() + p.SectorOffset(s);
    for (std::uint64_t i = 0; i < eps; ++i) p.fat.push_back(Get32(q + 4 * i));
  };

  // The header holds up to 109 FAT sector numbers. Reading stops once the declared count is
  // reached, so unused slots are ignored.
  for (std::size_t i = 0; i < kHeaderDifatEntries && p.fat_sectors.size() < p.declared_fat_sectors; ++i)
    read_fat_sector(Get32(h + kHdrDifat + 4 * i));
  std::uint32_t d = Get32(h + kHdrFirstDifat);
  const std::uint32_t declared_difat = Get32(h + kHdrNumDifat);
  // Each DIFAT sector holds eps - 1 FAT sector numbers, and its last slot links to the next DIFAT
  // sector. The chain must supply the declared count within the declared number of DIFAT sectors.
  while (p.fat_sectors.size() < p.declared_fat_sectors) {
    if (d == kEndOfChain || d == kFreeSect || p.difat_sectors.size() >= declared_difat)
      Fail(XlsErrorCode::Corrupt, "the allocation table index is shorter than the header says");
    check_meta_sector(d, "allocation table index");
    p.difat_sectors.push_back(d);
    const std::uint8_t* q = bytes.data() + p.SectorOffset(d);
    for (std::uint64_t i = 0; i + 1 < eps && p.fat_sectors.size() < p.declared_fat_sectors; ++i)
      read_fat_sector(Get32(q + 4 * i));
    d = Get32(q + 4 * (eps - 1));
  }
  if (p.fat.empty()) Fail(XlsErrorCode::Corrupt, "the file has no allocation table");
}

void ReadDirectory(const std::vector<std::uint8_t>& bytes, Parsed& p) {
  const ChainReader reader(bytes, p);
  const std::uint8_t* h = bytes.data();
  // The directory has no size of its own, so its whole chain is followed strictly and must hold at
  // least one sector.
  p.dir_sectors = reader.Walk(Get32(h + kHdrFirstDirSector), 1, ChainReader::Tail::Strict, "directory");
  for (const std::uint32_t s : p.dir_sectors) {
    if (p.SectorOffset(s) + p.sector_size > bytes.size()) reader.PastEnd(s, "directory");
    const std::uint8_t* q = bytes.data() + p.SectorOffset(s);
    for (std::size_t k = 0; k < p.sector_size / kDirEntrySize; ++k) {
      const std::uint8_t* e = q + k * kDirEntrySize;
      DirEntry de;
      // The name length field is in bytes and capped at 32 units; the name also stops at the first
      // zero unit.
      const std::size_t units = std::min<std::size_t>(Get16(e + kDeNameLen) / 2, 32);
      for (std::size_t i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(Get16(e + 2 * i));
        if (c == 0) break;
        de.name += c;
      }
      de.type = e[kDeType];
      de.left = Get32(e + kDeLeft);
      de.right = Get32(e + kDeRight);
      de.child = Get32(e + kDeChild);
      de.start = Get32(e + kDeStart);
      // Version 3 has a 32-bit size; real files carry garbage in the upper half.
      de.size = p.version == 3 ? Get32(e + kDeSize) : Get64(e + kDeSize);
      p.entries.push_back(std::move(de));
    }
  }
  // Entry 0 must be the root, because its child starts the tree and its start and size describe
  // the mini stream.
  if (p.entries.empty() || p.entries[0].type != kTypeRoot)
    Fail(XlsErrorCode::Corrupt, "the directory has no root entry");

  // The root storage's children form a binary tree; a node met twice is a loop.
  std::vector<bool> seen(p.entries.size(), false);
  seen[0] = true;
  std::vector<std::uint32_t> stack;
  std::uint32_t node = p.entries[0].child;
  // Every entry reached must be in range, unseen, and a stream or storage. The root itself is
  // pre-marked, so a link back to it counts as a loop.
  auto check = [&](std::uint32_t id) {
    if (id == kNoStream) return;
    if (id >= p.entries.size()) Fail(XlsErrorCode::Corrupt, "directory entry number out of range");
    if (seen[id]) Fail(XlsErrorCode::Corrupt, "the directory tree loops");
    if (p.entries[id].type != kTypeStream && p.entries[id].type != kTypeStorage)
      Fail(XlsErrorCode::Corrupt, "the directory tree holds an entry of a bad type");
    seen[id] = true;
  };
  check(node);
  // The in-order walk with an explicit stack keeps a deep or degenerate tree off the call stack.
  // root_streams come out in the tree's sort order.
  while (node != kNoStream || !stack.empty()) {  // in-order walk
    while (node != kNoStream) {
      stack.push_back(node);
      node = p.entries[node].left;
      check(node);
    }
    const std::uint32_t id = stack.back();
    stack.pop_back();
    // Storages at the root level are marked seen but not listed as streams. Their contents are
    // collected below.
    if (p.entries[id].type == kTypeStream) p.root_streams.push_back(id);
    node = p.entries[id].right;
    check(node);
  }

  // Storages below the root (VBA projects, for instance) are only read to know whose sectors are
  // whose; a broken tree down there is noted, not fatal.
  p.all_streams = p.root_streams;
  std::vector<std::uint32_t> storages;
  // Only storages reached from the root tree are expanded, and nested storages found on the way
  // are pushed to the same work list.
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
      // A bad link below the root only sets nested_tree_damaged and skips that branch. Editor
      // refuses to edit such a file, while reading root streams still works.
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

void ReadMini(const std::vector<std::uint8_t>& bytes, Parsed& p) {
  const ChainReader reader(bytes, p);
  const std::uint8_t* h = bytes.data();
  const DirEntry& root = p.entries[0];
  // The root entry's size is the mini stream's length in bytes; an empty mini stream has no chain
  // to walk.
  p.mini_size = root.size;
  if (p.mini_size > 0) {
    p.mini_sectors = reader.Walk(root.start, CeilDiv(p.mini_size, p.sector_size), ChainReader::Tail::Lenient, "mini stream");
  }
  const std::uint32_t first = Get32(h + kHdrFirstMiniFat);
  // The mini FAT is read only when the header gives both a real start and a nonzero count. The
  // count does not limit the walk, which follows the whole chain.
  if (first != kEndOfChain && first != kFreeSect && Get32(h + kHdrNumMiniFat) > 0) {
    p.minifat_sectors = reader.Walk(first, 1, ChainReader::Tail::Strict, "mini allocation table");
    for (const std::uint32_t s : p.minifat_sectors) {
      if (p.SectorOffset(s) + p.sector_size > bytes.size()) reader.PastEnd(s, "mini allocation table");
      const std::uint8_t* q = bytes.data() + p.SectorOffset(s);
      for (std::uint64_t i = 0; i < p.EntriesPerSector(); ++i) p.minifat.push_back(Get32(q + 4 * i));
    }
  }
}

const DirEntry* FindRootStream(const Parsed& p, const std::string& name, std::uint32_t* index = nullptr) {
  // The name is converted leniently, and matching uses the same case folding as the directory, so
  // "workbook" finds "Workbook".
  const std::u16string wanted = Utf8ToUtf16(name);
  for (const std::uint32_t id : p.root_streams) {
    if (SameName(p.entries[id].name, wanted)) {
      if (index) *index = id;
      return &p.entries[id];
    }
  }
  return nullptr;
}

}  // namespace

// Parses before taking ownership of the bytes, so a throw leaves nothing half-built. The readers
// must run in this order because each uses the tables the previous one filled.
CompoundFile CompoundFile::Parse(std::vector<std::uint8_t> file_bytes) {
  auto p = std::make_shared<Parsed>();
  ReadHeaderAndFat(file_bytes, *p);
  ReadDirectory(file_bytes, *p);
  ReadMini(file_bytes, *p);
  CompoundFile cf;
  cf.bytes_ = std::move(file_bytes);
  cf.parsed_ = std::move(p);
  return cf;
}

int CompoundFile::version() const { return parsed_->version; }

std::vector<std::string> CompoundFile::StreamNames() const {
  std::vector<std::string> names;
  // Names come out in directory tree order. Names holding lone surrogates come back with U+FFFD in
  // their place.
  for (const std::uint32_t id : parsed_->root_streams) names.push_back(Utf16ToUtf8(parsed_->entries[id].name));
  return names;
}

bool CompoundFile::HasStream(const std::string& name) const { return FindRootStream(*parsed_, name) != nullptr; }

std::vector<std::uint8_t> CompoundFile::ReadStream(const std::string& name) const {
  const DirEntry* e = FindRootStream(*parsed_, name);
  if (!e) Fail(XlsErrorCode::NoWorkbookStream, "the file holds no stream named " + name);
  // The ChainReader is built for this one read, so its loop stamps start fresh each time.
  return ChainReader(bytes_, *parsed_).ReadEntry(*e, "stream");
}

// ---------------------------------------------------------------------------------------------
// Replacing one stream.

namespace {

// Replaces one stream in a copy of the image, editing copies of the parsed tables. Replace moves
// the image out at the end, so each Editor serves a single call.
class Editor {
 public:
  Editor(const std::vector<std::uint8_t>& bytes, const Parsed& p)
      : p_(p),
        reader_(bytes, p),
        out_(bytes),
        fat_(p.fat),
        fat_sectors_(p.fat_sectors),
        difat_sectors_(p.difat_sectors),
        minifat_(p.minifat),
        minifat_sectors_(p.minifat_sectors),
        mini_sectors_(p.mini_sectors),
        mini_size_(p.mini_size),
        ss_(p.sector_size),
        eps_(p.EntriesPerSector()) {
    // Counts a short last sector as a whole one: a 512-byte header plus 1000 bytes gives 2
    // sectors.
    sector_count_ = CeilDiv(out_.size() - p.header_size, ss_);
  }

  std::vector<std::uint8_t> Replace(std::uint32_t index, std::span<const std::uint8_t> content) {
    const DirEntry& e = p_.entries[index];
    // Other owners are claimed first, so when the replaced stream's own chain is claimed next, any
    // overlap with them is found.
    MarkOwners(index);

    // The stream's current sectors (normal or mini), with any unused tail it still owns.
    std::vector<std::uint32_t> own_normal;
    std::vector<std::uint32_t> own_mini;
    // The old size picks the old storage, normal or mini, independently of where the new content
    // will go.
    if (e.size >= kMiniCutoff) {
      // The walk includes the unused tail up to a bad link, so those sectors are reused or freed
      // rather than leaked. Claim cuts the tail at any sector that is owned elsewhere.
      own_normal = reader_.Walk(e.start, CeilDiv(e.size, ss_), ChainReader::Tail::Lenient, "stream");
      Claim(own_normal, CeilDiv(e.size, ss_));
    } else if (e.size > 0) {
      own_mini = reader_.WalkMini(e.start, CeilDiv(e.size, kMiniSectorSize), true, "stream");
      ClaimMini(own_mini, CeilDiv(e.size, kMiniSectorSize));
    }

    std::uint32_t start = kEndOfChain;
    const std::uint64_t size = content.size();
    if (size >= kMiniCutoff) {
      const std::uint64_t n = CeilDiv(size, ss_);
      // Reuses the old normal sectors in order, then appends new ones. For example, 3 old sectors
      // and 10 000 new bytes (20 sectors) keep the 3 and add 17.
      std::vector<std::uint32_t> chain(own_normal.begin(),
                                       own_normal.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, own_normal.size())));
      while (chain.size() < n) chain.push_back(AppendSector());
      // Old sectors beyond the new length are freed and recorded, so Finish can trim them if they
      // end the file.
      for (std::size_t i = 0; i < own_normal.size(); ++i)
        if (i >= chain.size()) Free(own_normal[i]);
      for (std::size_t i = 0; i < chain.size(); ++i) {
        fat_[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
        const std::size_t from = i * ss_;
        // The last sector is padded with zeros up to the full sector, so stale bytes never follow
        // the new data.
        WriteSector(chain[i], 0, content.subspan(from, std::min<std::size_t>(ss_, size - from)), ss_);
      }
      // A stream that moves from the mini stream to normal sectors releases all its old mini
      // sectors.
      for (const std::uint32_t m : own_mini) minifat_[m] = kFreeSect;
      start = chain.front();
    } else {
      for (const std::uint32_t s : own_normal) Free(s);
      const std::uint64_t n = CeilDiv(size, kMiniSectorSize);
      std::vector<std::uint32_t> chain(own_mini.begin(),
                                       own_mini.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, own_mini.size())));
      // Free mini sectors inside the mini stream are taken before it grows.
      for (std::uint32_t m = 0; chain.size() < n && m < minifat_.size() && (m + 1ull) * kMiniSectorSize <= mini_size_; ++m)
        if (minifat_[m] == kFreeSect && mini_owner_[m] == 0) {
          mini_owner_[m] = 1;
          chain.push_back(m);
        }
      while (chain.size() < n) chain.push_back(AppendMiniSector());
      for (std::size_t i = 0; i < own_mini.size(); ++i)
        if (i >= chain.size()) minifat_[own_mini[i]] = kFreeSect;
      for (std::size_t i = 0; i < chain.size(); ++i) {
        minifat_[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
        const std::size_t from = i * kMiniSectorSize;
        const std::uint64_t pos = static_cast<std::uint64_t>(chain[i]) * kMiniSectorSize;
        // Converts the mini sector's position into the host sector of the mini stream and an
        // offset within it. A 64-byte mini sector never crosses a sector boundary.
        WriteSector(mini_sectors_[pos / ss_], pos % ss_,
                    content.subspan(from, std::min<std::size_t>(kMiniSectorSize, size - from)), kMiniSectorSize);
      }
      // Empty content leaves start at END OF CHAIN with no sectors at all.
      if (!chain.empty()) start = chain.front();
    }

    WriteEntry(index, start, size);
    Finish();
    return std::move(out_);
  }

 private:
  // Claims every sector (and mini sector) that something other than the replaced stream needs.
  // A sector claimed twice means two parts of the file overlap: writing one would change the other.
  void MarkOwners(std::uint32_t index) {
    // With part of the tree unreadable, some sectors' owners are unknown, and reusing them could
    // overwrite that data.
    if (p_.nested_tree_damaged)
      Fail(XlsErrorCode::Unsupported, "part of the directory is damaged: cannot tell whose sectors are whose");
    owner_.assign(sector_count_, 0);
    // Sized to the larger of the mini FAT and the mini stream, so every index that a walk or the
    // reuse scan can return has a slot.
    mini_owner_.assign(std::max<std::uint64_t>(minifat_.size(), CeilDiv(mini_size_, kMiniSectorSize)), 0);
    // Table and directory sectors are claimed with needed equal to their count, so any overlap
    // among them fails.
    for (const auto* table : {&p_.fat_sectors, &p_.difat_sectors, &p_.dir_sectors, &p_.minifat_sectors}) {
      std::vector<std::uint32_t> sectors = *table;
      Claim(sectors, sectors.size());
    }
    Claim(mini_sectors_, CeilDiv(mini_size_, ss_));
    for (const std::uint32_t i : p_.all_streams) {
      const DirEntry& e = p_.entries[i];
      // The replaced stream is skipped here so that Replace can claim its chain itself, tail
      // included.
      if (i == index || e.size == 0) continue;
      std::vector<std::uint32_t> chain;
      const bool mini = e.size < kMiniCutoff;
      try {
        chain = mini ? reader_.WalkMini(e.start, CeilDiv(e.size, kMiniSectorSize), false, "stream")
                     : reader_.Walk(e.start, CeilDiv(e.size, ss_), ChainReader::Tail::Stop, "stream");
      } catch (const XlsError&) {
        // A stream that already fails to read claims nothing, so its sectors may be reused. The
        // read-back check then skips it too.
        continue;  // a stream that cannot be read now has nothing to keep
      }
      if (mini)
        ClaimMini(chain, chain.size());
      else
        Claim(chain, chain.size());
    }
  }

  // Claims the sectors of a chain; the first `needed` must be free of claims, a clash further on
  // cuts the chain there (an unused tail is not worth refusing for).
  void Claim(std::vector<std::uint32_t>& chain, std::uint64_t needed) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (owner_[chain[i]]) {
        if (i < needed) Fail(XlsErrorCode::Corrupt, "two parts of the file share a sector");
        chain.resize(i);
        break;
      }
      owner_[chain[i]] = 1;
    }
  }

  // The mini-sector counterpart of ClaimAll, for the replaced stream's own chain.
  void ClaimMini(std::vector<std::uint32_t>& chain, std::uint64_t needed) {
    // Mini sectors beyond `needed` that clash cut the chain there; a clash inside the first
    // `needed` fails.
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (mini_owner_[chain[i]]) {
        if (i < needed) Fail(XlsErrorCode::Corrupt, "two streams share a mini sector");
        chain.resize(i);
        break;
      }
      mini_owner_[chain[i]] = 1;
    }
  }

  // Freed sectors are remembered so that Finish trims only sectors released by this edit.
  void Free(std::uint32_t s) {
    fat_[s] = kFreeSect;
    freed_.push_back(s);
  }

  std::uint8_t* SectorData(std::uint32_t s) {
    const std::uint64_t end = p_.SectorOffset(s) + ss_;
    if (out_.size() < end) out_.resize(end, 0);  // a last sector cut short gets its full size
    return out_.data() + p_.SectorOffset(s);
  }

  // Writes data at offset in sector s and zero-fills up to `span` bytes.
  void WriteSector(std::uint32_t s, std::size_t offset, std::span<const std::uint8_t> data, std::size_t span) {
    // The data must not exceed `span`; the rest of the span is zeroed.
    std::uint8_t* q = SectorData(s) + offset;
    std::memcpy(q, data.data(), data.size());
    std::memset(q + data.size(), 0, span - data.size());
  }

  std::uint32_t NewSectorId() {
    // Each new sector extends the image with zeros and is claimed at once, so later reuse scans
    // cannot take it.
    if (sector_count_ >= kMaxRegSect) Fail(XlsErrorCode::Unsupported, "the file would grow past its size limit");
    const auto s = static_cast<std::uint32_t>(sector_count_++);
    out_.resize(p_.header_size + sector_count_ * ss_, 0);
    owner_.push_back(1);
    return s;
  }

  // Grows the FAT (and its index) until every sector of the file has an entry.
  void CoverWithFat() {
    std::vector<std::uint32_t> new_fat;
    std::vector<std::uint32_t> new_difat;
    // Every new FAT or DIFAT sector is a sector itself and may need an entry, so the loop checks
    // again until the FAT covers every sector.
    while (fat_.size() < sector_count_) {
      const std::uint32_t f = NewSectorId();
      new_fat.push_back(f);
      fat_.resize(fat_.size() + eps_, kFreeSect);
      const std::size_t k = fat_sectors_.size();
      fat_sectors_.push_back(f);
      // The first 109 FAT sectors go into the header slots. Later ones go into DIFAT sectors at
      // eps - 1 per sector.
      if (k < kHeaderDifatEntries) {
        Put32(out_.data() + kHdrDifat + 4 * k, f);
        continue;
      }
      // For 512-byte sectors, k = 109 lands in DIFAT sector 0, slot 0, and k = 236 lands in DIFAT
      // sector 1, slot 0.
      const std::size_t j = (k - kHeaderDifatEntries) / (eps_ - 1);
      const std::size_t slot = (k - kHeaderDifatEntries) % (eps_ - 1);
      if (j >= difat_sectors_.size()) {
        const std::uint32_t d = NewSectorId();
        new_difat.push_back(d);
        std::uint8_t* q = SectorData(d);
        for (std::size_t i = 0; i + 1 < eps_; ++i) Put32(q + 4 * i, kFreeSect);
        Put32(q + 4 * (eps_ - 1), kEndOfChain);
        // A new DIFAT sector is linked from the header when it is the first one, otherwise from
        // the previous DIFAT sector's last slot.
        if (difat_sectors_.empty())
          Put32(out_.data() + kHdrFirstDifat, d);
        else
          Put32(SectorData(difat_sectors_.back()) + 4 * (eps_ - 1), d);
        difat_sectors_.push_back(d);
        Put32(out_.data() + kHdrNumDifat, static_cast<std::uint32_t>(difat_sectors_.size()));
      }
      Put32(SectorData(difat_sectors_[j]) + 4 * slot, f);
    }
    // The new table sectors are tagged only after the loop, once fat_ surely has entries for them.
    for (const std::uint32_t f : new_fat) fat_[f] = kFatSect;
    for (const std::uint32_t d : new_difat) fat_[d] = kDifSect;
  }

  std::uint32_t AppendSector() {
    const std::uint32_t s = NewSectorId();
    // CoverWithFat must run before fat_[s] is written, because the new sector may lie past the
    // current table.
    CoverWithFat();
    fat_[s] = kEndOfChain;
    return s;
  }

  std::uint32_t AppendMiniSector() {
    // The next mini sector is the current count of mini sectors: a 640-byte mini stream gives m =
    // 10 and grows to 704 bytes.
    const std::uint64_t m = CeilDiv(mini_size_, kMiniSectorSize);
    if (m >= kMaxRegSect) Fail(XlsErrorCode::Unsupported, "the mini stream would grow past its size limit");
    mini_size_ = (m + 1) * kMiniSectorSize;
    // The host chain grows one sector at a time while its capacity is below the new mini stream
    // size. The first host sector becomes the root's start in WriteEntry.
    while (mini_sectors_.size() * static_cast<std::uint64_t>(ss_) < mini_size_) {
      const std::uint32_t s = AppendSector();
      if (mini_sectors_.empty())
        root_start_changed_ = true;
      else
        fat_[mini_sectors_.back()] = s;
      mini_sectors_.push_back(s);
    }
    // The mini FAT grows by whole sectors (eps entries each), linked into its chain and counted in
    // the header.
    while (minifat_.size() <= m) {
      const std::uint32_t s = AppendSector();
      if (minifat_sectors_.empty())
        Put32(out_.data() + kHdrFirstMiniFat, s);
      else
        fat_[minifat_sectors_.back()] = s;
      minifat_sectors_.push_back(s);
      minifat_.resize(minifat_.size() + eps_, kFreeSect);
      Put32(out_.data() + kHdrNumMiniFat, static_cast<std::uint32_t>(minifat_sectors_.size()));
    }
    if (mini_owner_.size() <= m) mini_owner_.resize(m + 1, 0);
    mini_owner_[m] = 1;
    root_size_changed_ = true;
    return static_cast<std::uint32_t>(m);
  }

  std::uint8_t* EntryData(std::uint32_t index) {
    const std::uint64_t at = static_cast<std::uint64_t>(index) * kDirEntrySize;
    // Entry index times 128 gives the directory sector in chain order and the offset inside it.
    return SectorData(p_.dir_sectors[at / ss_]) + at % ss_;
  }

  void WriteEntry(std::uint32_t index, std::uint32_t start, std::uint64_t size) {
    std::uint8_t* e = EntryData(index);
    Put32(e + kDeStart, start);
    Put64(e + kDeSize, size);  // in version 3 the upper half must be zero
    // The root entry is rewritten only when the mini stream moved or grew. Its size is written as
    // the current mini stream size.
    if (root_start_changed_ || root_size_changed_) {
      std::uint8_t* r = EntryData(0);
      if (root_start_changed_) Put32(r + kDeStart, mini_sectors_.front());
      Put64(r + kDeSize, mini_size_);
    }
  }

  void Finish() {
    // Drop sectors freed now that end the file, so that growing and shrinking does not bloat it.
    std::sort(freed_.begin(), freed_.end());
    // Trims only trailing sectors that this edit freed and that are still free. Sectors that were
    // free before stay, and growth followed by shrinking does not bloat the file.
    while (sector_count_ > 0 && fat_.size() >= sector_count_ &&
           std::binary_search(freed_.begin(), freed_.end(), static_cast<std::uint32_t>(sector_count_ - 1)) &&
           fat_[sector_count_ - 1] == kFreeSect) {
      --sector_count_;
      out_.resize(p_.header_size + sector_count_ * ss_);
    }
    // The FAT and mini FAT are written back whole from the edited copies, because appends and
    // frees changed them only in memory.
    for (std::size_t i = 0; i < fat_sectors_.size(); ++i) {
      std::uint8_t* q = SectorData(fat_sectors_[i]);
      for (std::size_t k = 0; k < eps_; ++k) Put32(q + 4 * k, fat_[i * eps_ + k]);
    }
    for (std::size_t i = 0; i < minifat_sectors_.size(); ++i) {
      std::uint8_t* q = SectorData(minifat_sectors_[i]);
      for (std::size_t k = 0; k < eps_; ++k) Put32(q + 4 * k, minifat_[i * eps_ + k]);
    }
    // The header's FAT count is rewritten only when new FAT sectors were added.
    if (fat_sectors_.size() != p_.fat_sectors.size())
      Put32(out_.data() + kHdrNumFatSectors, static_cast<std::uint32_t>(fat_sectors_.size()));
  }

  const Parsed& p_;
  ChainReader reader_;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> fat_sectors_;
  std::vector<std::uint32_t> difat_sectors_;
  std::vector<std::uint32_t> minifat_;
  std::vector<std::uint32_t> minifat_sectors_;
  std::vector<std::uint32_t> mini_sectors_;
  std::uint64_t mini_size_;
  std::uint32_t ss_;
  std::uint64_t eps_;
  std::uint64_t sector_count_ = 0;
  // One byte per sector, nonzero once something claims it; NewSectorId keeps it as long as the
  // sector count.
  std::vector<std::uint8_t> owner_;
  std::vector<std::uint8_t> mini_owner_;
  std::vector<std::uint32_t> freed_;
  bool root_start_changed_ = false;
  bool root_size_changed_ = false;
};

}  // namespace

std::vector<std::uint8_t> CompoundFile::WithStreamReplaced(const std::string& name,
                                                           std::span<const std::uint8_t> content) const {
  std::uint32_t index = 0;
  if (!FindRootStream(*parsed_, name, &index))
    Fail(XlsErrorCode::NoWorkbookStream, "the file holds no stream named " + name);
  // The Editor works on a copy, so this object's bytes and tables stay as they were whatever
  // happens next.
  std::vector<std::uint8_t> result = Editor(bytes_, *parsed_).Replace(index, content);

  // Read the result back before anyone writes it: the new stream exactly, every other stream
  // (nested ones too) as before.
  try {
    // The new image is parsed like any file. It must list the same streams under the same entry
    // indices.
    const CompoundFile check = Parse(result);
    if (check.parsed_->all_streams != parsed_->all_streams)
      throw XlsError(XlsErrorCode::Corrupt, "the directory changed");
    const ChainReader now(check.bytes_, *check.parsed_);
    const ChainReader before(bytes_, *parsed_);
    for (const std::uint32_t id : parsed_->all_streams) {
      if (id == index) {
        const std::vector<std::uint8_t> got = now.ReadEntry(check.parsed_->entries[id], "stream");
        // The replaced stream must read back byte for byte as the given content.
        if (!std::equal(got.begin(), got.end(), content.begin(), content.end()))
          throw XlsError(XlsErrorCode::Corrupt, "the new stream reads back differently");
        continue;
      }
      std::vector<std::uint8_t> old;
      try {
        old = before.ReadEntry(parsed_->entries[id], "stream");
      } catch (const XlsError&) {
        continue;  // unreadable before: nothing to keep
      }
      // Every other stream that was readable before must read back unchanged, nested ones
      // included.
      if (now.ReadEntry(check.parsed_->entries[id], "stream") != old)
        throw XlsError(XlsErrorCode::Corrupt, "another stream changed");
    }
  } catch (const XlsError& e) {
    // Any read-back failure becomes Unsupported with the reason attached, and no image is
    // returned.
    Fail(XlsErrorCode::Unsupported, std::string("the changed file does not read back as intended: ") + e.what());
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// A fresh file.

std::vector<std::uint8_t> CompoundFile::Build(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams) {
  // Builds a new version-3 file with 512-byte sectors: 128 FAT entries and 4 directory entries per
  // sector.
  constexpr std::uint32_t ss = 512;
  constexpr std::uint64_t eps = ss / 4;

  struct Item {
    std::u16string name;
    const std::vector<std::uint8_t>* data;
    // Stays END OF CHAIN for empty streams, which get no sectors.
    std::uint32_t start = kEndOfChain;
  };
  std::vector<Item> items;
  for (const auto& [name, data] : streams) {
    // The length check counts UTF-16 units: 31 units plus a terminator fill the 64-byte name
    // field.
    Item it{Utf8ToUtf16(name), &data};
    if (it.name.empty() || it.name.size() > 31)
      Fail(XlsErrorCode::Unsupported, "stream name must have 1 to 31 characters: " + name);
    for (const Item& other : items)
      if (SameName(other.name, it.name)) Fail(XlsErrorCode::Unsupported, "duplicate stream name: " + name);
    // Sizes must fit the 32-bit size field of version 3.
    if (data.size() > 0x7FFFFFFFu) Fail(XlsErrorCode::Unsupported, "stream too large: " + name);
    items.push_back(std::move(it));
  }

  // Mini stream: the small streams back to back, each padded to whole mini sectors.
  std::uint64_t mini_count = 0;
  std::uint64_t normal_data_sectors = 0;
  for (const Item& it : items) {
    // Streams under 4096 bytes go to the mini stream in 64-byte units: 100 bytes take 2 mini
    // sectors, while 5000 bytes take 10 normal sectors.
    if (it.data->size() < kMiniCutoff)
      mini_count += CeilDiv(it.data->size(), kMiniSectorSize);
    else
      normal_data_sectors += CeilDiv(it.data->size(), ss);
  }
  const std::uint64_t mini_bytes = mini_count * kMiniSectorSize;
  // Counts one entry for the root: 3 streams make 4 entries and one sector, 4 streams make 5
  // entries and two sectors.
  const std::uint64_t dir_sectors = CeilDiv((items.size() + 1) * kDirEntrySize, ss);
  const std::uint64_t minifat_sectors = CeilDiv(mini_count * 4, ss);
  const std::uint64_t ministream_sectors = CeilDiv(mini_bytes, ss);
  const std::uint64_t data_sectors = dir_sectors + minifat_sectors + ministream_sectors + normal_data_sectors;
  std::uint64_t fat_count = 0;
  std::uint64_t difat_count = 0;
  // The FAT must also cover its own sectors and the DIFAT sectors, so the counts are recomputed
  // until stable. With 200 data sectors, the first pass gives 2 FAT sectors, and ceil(202/128) = 2
  // confirms it.
  while (true) {
    const std::uint64_t f = CeilDiv(data_sectors + fat_count + difat_count, eps);
    const std::uint64_t d = f > kHeaderDifatEntries ? CeilDiv(f - kHeaderDifatEntries, eps - 1) : 0;
    if (f == fat_count && d == difat_count) break;
    fat_count = f;
    difat_count = d;
  }
  const std::uint64_t total = fat_count + difat_count + data_sectors;
  std::vector<std::uint8_t> out(ss + total * ss, 0);
  // The FAT is sized to whole FAT sectors; entries past the last used sector stay free.
  std::vector<std::uint32_t> fat(fat_count * eps, kFreeSect);
  auto sector = [&](std::uint64_t s) { return out.data() + ss + s * ss; };

  std::uint32_t next = 0;
  // Hands out the next consecutive sector numbers, so the call order fixes the layout: FAT, DIFAT,
  // directory, mini FAT, mini stream, then the large streams.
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
  Put16(h + kHdrMinorVersion, 0x003E);
  Put16(h + kHdrMajorVersion, 3);
  Put16(h + kHdrByteOrder, 0xFFFE);
  Put16(h + kHdrSectorShift, 9);
  Put16(h + kHdrMiniSectorShift, 6);
  // Version 3 keeps the directory sector count at zero, as the format requires.
  Put32(h + kHdrNumDirSectors, 0);
  Put32(h + kHdrNumFatSectors, static_cast<std::uint32_t>(fat_count));
  Put32(h + kHdrFirstDirSector, dir_start);
  Put32(h + kHdrMiniCutoff, static_cast<std::uint32_t>(kMiniCutoff));
  Put32(h + kHdrFirstMiniFat, minifat_start);
  Put32(h + kHdrNumMiniFat, static_cast<std::uint32_t>(minifat_sectors));
  Put32(h + kHdrFirstDifat, difat_count ? difat_ids.front() : kEndOfChain);
  Put32(h + kHdrNumDifat, static_cast<std::uint32_t>(difat_count));
  for (std::size_t i = 0; i < kHeaderDifatEntries; ++i)
    Put32(h + kHdrDifat + 4 * i, i < fat_ids.size() ? fat_ids[i] : kFreeSect);
  // Each DIFAT sector takes the next 127 FAT sector numbers, from index 109 on, and links to the
  // next DIFAT sector in its last slot.
  for (std::size_t j = 0; j < difat_ids.size(); ++j) {
    std::uint8_t* q = sector(difat_ids[j]);
    for (std::size_t i = 0; i + 1 < eps; ++i) {
      const std::size_t k = kHeaderDifatEntries + j * (eps - 1) + i;
      Put32(q + 4 * i, k < fat_ids.size() ? fat_ids[k] : kFreeSect);
    }
    Put32(q + 4 * (eps - 1), j + 1 < difat_ids.size() ? difat_ids[j + 1] : kEndOfChain);
  }

  // Stream data: small ones into the mini stream, the others into their own chains.
  std::vector<std::uint32_t> minifat(minifat_sectors * eps, kFreeSect);
  std::uint32_t next_mini = 0;
  for (Item& it : items) {
    const std::vector<std::uint8_t>& d = *it.data;
    if (d.empty()) continue;
    if (d.size() < kMiniCutoff) {
      const std::uint64_t n = CeilDiv(d.size(), kMiniSectorSize);
      // Mini sectors are handed out in stream order, so the data lands at start*64 in the mini
      // stream. A 100-byte stream takes 0 and 1, and the next starts at 2, byte 128.
      it.start = next_mini;
      for (std::uint64_t i = 0; i < n; ++i, ++next_mini) minifat[next_mini] = i + 1 < n ? next_mini + 1 : kEndOfChain;
      // The mini stream's sectors are consecutive in the image, so one copy may run across a
      // sector boundary.
      std::memcpy(sector(ministream_start) + static_cast<std::uint64_t>(it.start) * kMiniSectorSize, d.data(), d.size());
    } else {
      it.start = chain(CeilDiv(d.size(), ss));
      // A large stream's sectors are consecutive too; the bytes after its data stay zero.
      std::memcpy(sector(it.start), d.data(), d.size());
    }
  }
  for (std::uint64_t i = 0; i < minifat.size(); ++i) Put32(sector(minifat_start) + 4 * i, minifat[i]);
  // FAT entry i goes into FAT sector i/128 at slot i%128.
  for (std::uint64_t i = 0; i < fat.size(); ++i) Put32(sector(fat_ids[i / eps]) + 4 * (i % eps), fat[i]);

  // Directory: the root, then the streams as a balanced binary search tree. All nodes are black
  // except, when the deepest level is not full, the nodes on it: every path then meets the same
  // number of black nodes, as a red-black tree requires.
  std::vector<std::uint32_t> order(items.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting with the directory's own order makes the balanced tree a valid search tree for
  // readers.
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return NameLess(items[a].name, items[b].name); });
  std::vector<std::array<std::uint32_t, 2>> links(items.size(), {kNoStream, kNoStream});
  std::vector<int> depth_of(items.size(), 0);
  // Each range's middle becomes the subtree root, with the lower half on the left. Depth starts at
  // 1, and the returned value is the entry's directory index.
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
  // The deepest level is full when it holds 2^(deepest-1) nodes. With 3 streams the depths are 1,
  // 2, 2, which is full, so all are black. With 4 streams, one node sits at depth 3 and is colored
  // red.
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
    for (std::size_t i = 0; i < name.size(); ++i) Put16(e + 2 * i, name[i]);
    // The length is in bytes and includes the terminating zero: "Book" gives 10.
    Put16(e + kDeNameLen, static_cast<std::uint16_t>((name.size() + 1) * 2));
    e[kDeType] = type;
    e[kDeColor] = col;
    Put32(e + kDeLeft, left);
    Put32(e + kDeRight, right);
    Put32(e + kDeChild, child);
    Put32(e + kDeStart, start);
    Put64(e + kDeSize, size);
  };
  // The root's start and size describe the mini stream. Without small streams it has no chain.
  write_entry(0, u"Root Entry", kTypeRoot, 1, kNoStream, kNoStream, tree_root,
              mini_bytes ? ministream_start : kEndOfChain, mini_bytes);
  for (std::uint32_t i = 0; i < items.size(); ++i)
    write_entry(i + 1, items[i].name, kTypeStream, color[i], links[i][0], links[i][1], kNoStream, items[i].start,
                items[i].data->size());
  // Unused entries of the last directory sector: no siblings, no child.
  for (std::uint64_t i = items.size() + 1; i < dir_sectors * (ss / kDirEntrySize); ++i) {
    std::uint8_t* e = entry(static_cast<std::uint32_t>(i));
    Put32(e + kDeLeft, kNoStream);
    Put32(e + kDeRight, kNoStream);
    Put32(e + kDeChild, kNoStream);
  }
  return out;
}

}  // namespace velumin::xls
