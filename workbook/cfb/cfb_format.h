#pragma once
// The layout of a Compound File (MS-CFB) as the reader, the stream replacer and the builder share it:
// special sector numbers, header and directory entry fields, and the parsed tables. Not for use
// outside workbook/cfb.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put64(std::uint8_t* p, std::uint64_t v) {
  Put32(p, static_cast<std::uint32_t>(v));
  Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
[[noreturn]] inline void Fail(XlsErrorCode code, const std::string& what) { throw XlsError(code, what); }

inline std::string Utf16ToUtf8(const std::u16string& in) {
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
inline std::u16string Utf8ToUtf16(std::string_view in) {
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
      if (i + len > in.size()) {
        c = 0xFFFD;
        len = 1;
      } else {
        c = b & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
          const auto t = static_cast<std::uint8_t>(in[i + k]);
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

inline std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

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
  std::vector<std::uint32_t> root_streams;   // entry indices of root-level streams, in tree order
  std::vector<std::uint32_t> all_streams;    // every stream reachable from the root, nested ones too
  bool nested_tree_damaged = false;          // a storage below the root has a broken tree
  std::vector<std::uint32_t> mini_sectors;   // the mini stream's sectors (root entry's chain)
  std::uint64_t mini_size = 0;

  std::uint64_t EntriesPerSector() const { return sector_size / 4; }
  std::uint64_t SectorOffset(std::uint32_t s) const {
    return header_size + static_cast<std::uint64_t>(s) * sector_size;
  }
};

}  // namespace velumin::xls

namespace velumin::xls::cfb {

using Parsed = CompoundFile::Parsed;

// The root-level stream of that name (case-insensitive), or null; its directory index in *index.
const DirEntry* FindRootStream(const Parsed& p, const std::string& name, std::uint32_t* index = nullptr);

}  // namespace velumin::xls::cfb
