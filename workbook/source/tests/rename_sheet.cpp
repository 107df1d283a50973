// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/tests/rename_sheet.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "workbook/biff/biff_format.h"
#include "workbook/cfb/compound_file.h"

namespace velumin::testing {
namespace {

using namespace velumin::xls;
using namespace velumin::xls::biff;

// BOUNDSHEET: position(4), visibility(1), type(1), then a string with a one-byte count.
constexpr std::size_t kNameAt = 6;

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

std::vector<std::uint8_t> WithFirstWorksheetNamedSheet1(const std::vector<std::uint8_t>& file) {
  const CompoundFile cf = CompoundFile::Parse(file);
  const std::vector<std::uint8_t> in = cf.ReadStream("Workbook");

  // The globals: find the sheets, and the first worksheet to rename.
  std::vector<Record> sheets;
  std::size_t pos = 0;
  // Walks the globals substream until its EOF, keeping each BOUNDSHEET. If any sheet is already
  // named sheet1 in any case, the input comes back byte for byte.
  for (;;) {
    const Record r = RecordAt(in, pos);
    if (r.id == id::kBoundSheet) {
      std::string name;
      if (!ReadUnicodeString(r.data, kNameAt, 1, name)) throw std::runtime_error("bad BOUNDSHEET");
      if (Lower(name) == "sheet1") return file;
      sheets.push_back(r);
    }
    pos = r.end();
    // The EOF test comes after pos moves, so the EOF record itself is consumed before the loop
    // stops.
    if (r.id == id::kEof) break;
  }
  // Byte 5 of BOUNDSHEET is the sheet type; only type 0 is taken, so chart or macro sheets before
  // it are passed over.
  auto target = std::find_if(sheets.begin(), sheets.end(), [](const Record& r) { return r.data[5] == 0; });
  if (target == sheets.end()) throw std::runtime_error("no worksheet to rename");

  // Keeps the position, visibility and type bytes, then writes a one-byte count, a flags byte of 0
  // and the six ASCII letters.
  std::vector<std::uint8_t> data(target->data.begin(), target->data.begin() + kNameAt);
  const std::string name = "sheet1";
  data.push_back(static_cast<std::uint8_t>(name.size()));
  data.push_back(0);  // 8-bit characters
  data.insert(data.end(), name.begin(), name.end());
  // Old "Tabelle1" stored 8-bit: 6+2+8 = 16 bytes. New: 6+2+6 = 14. Delta is -2, and every later
  // record moves back two bytes.
  const std::int64_t delta =
      static_cast<std::int64_t>(data.size()) - static_cast<std::int64_t>(target->data.size());
  const std::size_t renamed_at = target->offset;
  // Only offsets strictly after the renamed record's start shift. Offsets at or before it keep
  // their value.
  auto moved = [&](std::uint32_t offset) {
    return offset > renamed_at ? static_cast<std::uint32_t>(offset + delta) : offset;
  };

  // The new stream is the bytes before the record, the new header and body, then everything after
  // the old record's end.
  std::vector<std::uint8_t> out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(renamed_at));
  std::uint8_t header[4];
  PutU16(header, id::kBoundSheet);
  PutU16(header + 2, static_cast<std::uint16_t>(data.size()));
  out.insert(out.end(), header, header + 4);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(target->end()), in.end());

  // Now fix every absolute offset in the new stream.
  pos = 0;
  // The whole new stream is rescanned, sheet substreams included, because INDEX records sit inside
  // the sheets and point at their DBCELLs.
  while (pos < out.size()) {
    const Record r = RecordAt(out, pos);
    auto* d = out.data() + r.offset + 4;
    if (r.id == id::kBoundSheet) {
      // The first four bytes of BOUNDSHEET are the sheet's stream position, including the renamed
      // record's own.
      PutU32(d, moved(U32(d)));
    } else if (r.id == id::kExtSst) {
      // After EXTSST's two-byte count come 8-byte entries whose first four bytes are stream
      // positions.
      for (std::size_t i = 2; i + 8 <= r.data.size(); i += 8) PutU32(d + i, moved(U32(d + i)));
    } else if (r.id == id::kIndex) {
      PutU32(d + 12, moved(U32(d + 12)));  // DEFCOLWIDTH
      // From byte 16 on, each four-byte entry is a DBCELL position.
      for (std::size_t i = 16; i + 4 <= r.data.size(); i += 4) PutU32(d + i, moved(U32(d + i)));
    }
    pos = r.end();
  }
  // Only the Workbook stream changes; the rest of the compound file is handed back by
  // WithStreamReplaced.
  return cf.WithStreamReplaced("Workbook", out);
}

}  // namespace velumin::testing
