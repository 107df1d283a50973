// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Compound File Binary (MS-CFB), versions 3 and 4: the container that holds a .xls's streams.
// Reading is defensive: every sector number, chain and size is checked; nothing is allocated
// from an untrusted count. Writing replaces one stream and keeps every other byte of the file.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "workbook/bytes/byte_buffer.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

class CompoundFile {
 public:
  // Throws XlsError (Empty, NotCompoundFile, Truncated, Corrupt).
  static CompoundFile Parse(ByteBuffer file_bytes);
  // The same over a copy of bytes held elsewhere.
  static CompoundFile Parse(std::span<const std::uint8_t> file_bytes);

  // Names of the streams directly under the root storage, as UTF-8, in directory order.
  std::vector<std::string> StreamNames() const;
  bool HasStream(const std::string& name) const;  // case-insensitive, as CFB names compare
  // Throws XlsError(Corrupt or Truncated) for a broken chain, XlsError(NoWorkbookStream) when no
  // root-level stream has that name (callers check HasStream first).
  std::vector<std::uint8_t> ReadStream(const std::string& name) const;
  // The same bytes without a copy: a view into bytes() when the stream's sectors follow one another
  // in the file (as they do in most workbooks), else nullopt. Throws as ReadStream.
  std::optional<std::span<const std::uint8_t>> StreamInPlace(const std::string& name) const;

  // The whole file image with the named root-level stream's content replaced. Sectors of other
  // streams, the header's other fields and all other directory entries keep their bytes; the
  // stream's own sectors are reused where they fit and new ones appended at the end.
  // Throws XlsError(NoWorkbookStream) for an unknown name, XlsError(Corrupt) when the stream's
  // sectors are shared with another structure, XlsError(Unsupported) when the result would not
  // read back exactly.
  std::vector<std::uint8_t> WithStreamReplaced(const std::string& name,
                                               std::span<const std::uint8_t> content) const;

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  int version() const;  // 3 or 4

  // A fresh version-3 compound file holding the given root-level streams. Names are valid UTF-8, at
  // most 31 UTF-16 units, unique case-insensitively (XlsError(Unsupported) otherwise).
  static std::vector<std::uint8_t> Build(
      const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams);

  struct Parsed;  // header, FAT, mini FAT and directory as read from bytes_

 private:
  ByteBuffer bytes_;
  std::shared_ptr<const Parsed> parsed_;
};

}  // namespace velumin::xls
