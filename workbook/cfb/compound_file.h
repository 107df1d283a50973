#pragma once
// Compound File Binary (MS-CFB), versions 3 and 4: the container that holds a .xls's streams.
// Reading is defensive: every sector number, chain and size is checked; nothing is allocated
// from an untrusted count. Writing replaces one stream and keeps every other byte of the file.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "workbook/xls_error.h"

namespace velumin::xls {

class CompoundFile {
 public:
  // Throws XlsError (Empty, NotCompoundFile, Truncated, Corrupt).
  static CompoundFile Parse(std::vector<std::uint8_t> file_bytes);

  // Names of the streams directly under the root storage, as UTF-8.
  std::vector<std::string> StreamNames() const;
  bool HasStream(const std::string& name) const;  // case-insensitive, as CFB names compare
  // Throws XlsError(Corrupt) for a broken chain, NoWorkbookStream-like callers check HasStream first.
  std::vector<std::uint8_t> ReadStream(const std::string& name) const;

  // The whole file image with the named root-level stream's content replaced. Sectors of other
  // streams, the header's other fields and all other directory entries keep their bytes; the
  // stream's own sectors are reused where they fit and new ones appended at the end.
  std::vector<std::uint8_t> WithStreamReplaced(const std::string& name,
                                               std::span<const std::uint8_t> content) const;

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // A fresh version-3 compound file holding the given root-level streams.
  static std::vector<std::uint8_t> Build(
      const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams);

 private:
  std::vector<std::uint8_t> bytes_;
  // parsed header, FAT, mini FAT and directory live here (implementation's choice)
  struct Parsed;
  std::shared_ptr<const Parsed> parsed_;
};

}  // namespace velumin::xls
