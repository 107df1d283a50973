// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Hand-built BIFF8 Workbook streams for the tests: records, cells and a whole stream of globals and
// worksheets with BOUNDSHEET positions filled in.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace velumin::xls::testing {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as every BIFF integer is stored.
inline void Add16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Add32(Bytes& b, std::uint32_t v) {
  Add16(b, static_cast<std::uint16_t>(v));
  Add16(b, static_cast<std::uint16_t>(v >> 16));
}
// Writes the double's 8-byte IEEE 754 pattern little-endian, low 32 bits first, copied out through
// memcpy rather than a cast.
inline void AddF64(Bytes& b, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  Add32(b, static_cast<std::uint32_t>(bits));
  Add32(b, static_cast<std::uint32_t>(bits >> 32));
}
inline void AddBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void AddLatin1(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// Each unit is written as given, 2 bytes each.
inline void AddUtf16(Bytes& b, std::initializer_list<std::uint16_t> units) {
  for (const std::uint16_t u : units) Add16(b, u);
}

// The 4-byte header holds the id, then the data length as 16 bits. Records built this way are
// concatenated straight into a stream.
inline Bytes Rec(std::uint16_t id, const Bytes& data) {
  Bytes r;
  Add16(r, id);
  Add16(r, static_cast<std::uint16_t>(data.size()));
  AddBytes(r, data);
  return r;
}

// The version defaults to 0x0600 (BIFF8). Type 0x0005 opens the globals, 0x0010 a worksheet and
// 0x0020 a chart, as BuildStream uses them. The remaining fields are fixed.
inline Bytes Bof(std::uint16_t type, std::uint16_t version = 0x0600) {
  Bytes d;
  Add16(d, version);
  Add16(d, type);
  Add16(d, 0x0DBB);
  Add16(d, 0x07CC);
  Add32(d, 0);
  Add32(d, 0x0206);
  return Rec(0x0809, d);
}
// An EOF carries no data, so its record is its 4-byte header alone.
inline Bytes Eof() { return Rec(0x000A, {}); }

// These 6 bytes start every cell record here. The record's row is at data offset 0 (stream offset
// 4 of the whole record) and its column at 2, which is what IndexedSheet and FillOffsets read.
inline Bytes CellHead(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  Bytes d;
  Add16(d, row);
  Add16(d, col);
  Add16(d, xf);
  return d;
}
inline Bytes Number(std::uint16_t row, std::uint16_t col, double v, std::uint16_t xf = 15) {
  Bytes d = CellHead(row, col, xf);
  AddF64(d, v);
  return Rec(0x0203, d);
}
inline Bytes Rk(std::uint16_t row, std::uint16_t col, std::uint32_t rk, std::uint16_t xf = 15) {
  Bytes d = CellHead(row, col, xf);
  Add32(d, rk);
  return Rec(0x027E, d);
}
// An RK holding a whole number.
inline std::uint32_t RkInt(std::int32_t v) { return (static_cast<std::uint32_t>(v) << 2) | 0x02; }
// The trailing 16 bits give the last column, first + count - 1. For example, first 0 with 256
// cells gives 255.
inline Bytes MulRk(std::uint16_t row, std::uint16_t first,
                   std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> cells) {
  Bytes d;
  Add16(d, row);
  Add16(d, first);
  for (const auto& [xf, rk] : cells) {
    Add16(d, xf);
    Add32(d, rk);
  }
  Add16(d, static_cast<std::uint16_t>(first + cells.size() - 1));
  return Rec(0x00BD, d);
}
inline Bytes Blank(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  return Rec(0x0201, CellHead(row, col, xf));
}
// This takes one XF per column, closed by the last column as in MulRk.
inline Bytes MulBlank(std::uint16_t row, std::uint16_t first, std::initializer_list<std::uint16_t> xfs) {
  Bytes d;
  Add16(d, row);
  Add16(d, first);
  for (const std::uint16_t xf : xfs) Add16(d, xf);
  Add16(d, static_cast<std::uint16_t>(first + xfs.size() - 1));
  return Rec(0x00BE, d);
}
// The count is in characters. Flags byte 0 marks 8-bit characters, while LabelWide writes 1 and
// 16-bit units.
inline Bytes Label(std::uint16_t row, std::uint16_t col, const std::string& latin1, std::uint16_t xf = 15) {
  Bytes d = CellHead(row, col, xf);
  Add16(d, static_cast<std::uint16_t>(latin1.size()));
  d.push_back(0);
  AddLatin1(d, latin1);
  return Rec(0x0204, d);
}
inline Bytes LabelWide(std::uint16_t row, std::uint16_t col, std::initializer_list<std::uint16_t> units,
                       std::uint16_t xf = 15) {
  Bytes d = CellHead(row, col, xf);
  Add16(d, static_cast<std::uint16_t>(units.size()));
  d.push_back(1);
  AddUtf16(d, units);
  return Rec(0x0204, d);
}
// The 32-bit index counts from 0 into the shared string table.
inline Bytes LabelSst(std::uint16_t row, std::uint16_t col, std::uint32_t index, std::uint16_t xf = 15) {
  Bytes d = CellHead(row, col, xf);
  Add32(d, index);
  return Rec(0x00FD, d);
}
// The value byte is followed by 1 for an error code or 0 for a boolean.
inline Bytes BoolErr(std::uint16_t row, std::uint16_t col, std::uint8_t value, bool error) {
  Bytes d = CellHead(row, col, 15);
  d.push_back(value);
  d.push_back(error ? 1 : 0);
  return Rec(0x0205, d);
}
// A FORMULA whose cached result is the 8 given bytes; the formula itself is a constant.
inline Bytes Formula(std::uint16_t row, std::uint16_t col, const Bytes& result, std::uint16_t xf = 15) {
  // The 8 result bytes follow the cell head directly. A cce of 3 counts the one token byte and its
  // 16-bit operand written below.
  Bytes d = CellHead(row, col, xf);
  AddBytes(d, result);
  Add16(d, 0);        // flags
  Add32(d, 0);        // chn
  Add16(d, 3);        // cce
  d.push_back(0x1E);  // PtgInt
  Add16(d, 1);
  return Rec(0x0006, d);
}
inline Bytes NumberResult(double v) {
  Bytes b;
  AddF64(b, v);
  return b;
}
// Non-number results: 0 string (a STRING follows), 1 boolean, 2 error, 3 empty string.
inline Bytes SpecialResult(std::uint8_t type, std::uint8_t value = 0) {
  // Byte 0 holds the type and byte 2 the value. The closing 0xFF 0xFF is what marks the 8 bytes as
  // something other than a number.
  return {type, 0, value, 0, 0, 0, 0xFF, 0xFF};
}
inline Bytes StringRec(const std::string& latin1) {
  Bytes d;
  Add16(d, static_cast<std::uint16_t>(latin1.size()));
  d.push_back(0);
  AddLatin1(d, latin1);
  return Rec(0x0207, d);
}
// style picks the style-XF field value over the cell-XF one. The data is then padded with zeros to
// 20 bytes.
inline Bytes Xf(std::uint16_t format, bool style = false) {
  Bytes d;
  Add16(d, 0);
  Add16(d, format);
  Add16(d, style ? 0xFFF5 : 0x0001);
  d.resize(20, 0);
  return Rec(0x00E0, d);
}
inline Bytes Format(std::uint16_t index, const std::string& latin1) {
  Bytes d;
  Add16(d, index);
  Add16(d, static_cast<std::uint16_t>(latin1.size()));
  d.push_back(0);
  AddLatin1(d, latin1);
  return Rec(0x041E, d);
}
inline Bytes DateMode(bool is1904) {
  Bytes d;
  Add16(d, is1904 ? 1 : 0);
  return Rec(0x0022, d);
}
// The 16 data bytes make each ROW 20 bytes long, which FillOffsets and CheckSheetLayout count on.
// col_mac is exclusive.
inline Bytes Row(std::uint16_t row, std::uint16_t col_mic, std::uint16_t col_mac,
                 std::uint32_t flags = 0x000F0100) {
  Bytes d;
  Add16(d, row);
  Add16(d, col_mic);
  Add16(d, col_mac);
  Add16(d, 255);
  Add16(d, 0);
  Add16(d, 0);
  Add32(d, flags);
  return Rec(0x0208, d);
}
// The rows are 32-bit and the columns 16-bit, with both ends exclusive, followed by 2 zero bytes:
// 14 bytes in all, of which CheckSheetLayout reads the first 12.
inline Bytes Dimensions(std::uint32_t rw_mic, std::uint32_t rw_mac, std::uint16_t col_mic,
                        std::uint16_t col_mac) {
  Bytes d;
  Add32(d, rw_mic);
  Add32(d, rw_mac);
  Add16(d, col_mic);
  Add16(d, col_mac);
  Add16(d, 0);
  return Rec(0x0200, d);
}
inline Bytes ColInfo(std::uint16_t first, std::uint16_t last, std::uint16_t xf) {
  Bytes d;
  Add16(d, first);
  Add16(d, last);
  Add16(d, 2340);
  Add16(d, xf);
  Add16(d, 0);
  Add16(d, 0);
  return Rec(0x007D, d);
}
inline Bytes DefColWidth() {
  Bytes d;
  Add16(d, 8);
  return Rec(0x0055, d);
}

// The type also picks the substream's BOF: 2 gives a chart BOF, anything else a worksheet BOF.
struct SheetRecords {
  std::string name;            // Latin-1
  std::vector<Bytes> records;  // between the sheet's BOF and EOF
  std::uint8_t type = 0;       // BOUNDSHEET dt: 0 worksheet, 2 chart
};

// Sixteen style XFs and cell XF 15 as Excel writes them, so default formats resolve.
inline std::vector<Bytes> DefaultXfs() {
  // Fifteen style XFs are followed by one cell XF, which lands at index 15, the xf every cell
  // builder here defaults to.
  std::vector<Bytes> xfs;
  for (int i = 0; i < 15; ++i) xfs.push_back(Xf(0, true));
  xfs.push_back(Xf(0));
  return xfs;
}

// Globals (BOF, the given records, one BOUNDSHEET per sheet, EOF), then each sheet's substream.
inline Bytes BuildStream(const std::vector<Bytes>& globals, const std::vector<SheetRecords>& sheets) {
  // Each BOUNDSHEET's 32-bit position is written as zero, and its stream offset (record start + 4,
  // the data's first bytes) is kept in fixups. It can only be filled once all the globals and
  // their EOF are laid down.
  Bytes s = Bof(0x0005);
  for (const Bytes& r : globals) AddBytes(s, r);
  std::vector<std::size_t> fixups;
  for (const SheetRecords& sheet : sheets) {
    Bytes d;
    Add32(d, 0);
    d.push_back(0);
    d.push_back(sheet.type);
    d.push_back(static_cast<std::uint8_t>(sheet.name.size()));
    d.push_back(0);
    AddLatin1(d, sheet.name);
    fixups.push_back(s.size() + 4);
    AddBytes(s, Rec(0x0085, d));
  }
  AddBytes(s, Eof());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::uint32_t pos = static_cast<std::uint32_t>(s.size());
    // The sheet's position is its BOF's offset, written little-endian into the saved field.
    for (int k = 0; k < 4; ++k) s[fixups[i] + k] = static_cast<std::uint8_t>(pos >> (8 * k));
    AddBytes(s, Bof(sheets[i].type == 2 ? 0x0020 : 0x0010));
    for (const Bytes& r : sheets[i].records) AddBytes(s, r);
    AddBytes(s, Eof());
  }
  return s;
}

inline std::uint16_t Read16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t Read32(const Bytes& b, std::size_t at) {
  return Read16(b, at) | (static_cast<std::uint32_t>(Read16(b, at + 2)) << 16);
}
inline void Write32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// A sheet laid out as Excel writes one: INDEX, DEFCOLWIDTH, DIMENSIONS, row blocks of the rows
// that fall in the same 32 (ROW records, cells, DBCELL), WINDOW2. INDEX and DBCELL hold zeros
// until FillOffsets runs over the finished stream. Each cell record's row and columns come from
// its own bytes (a STRING, SHRFMLA, ARRAY or TABLE goes with the cell before it);
// rows_without_cells get a ROW record only.
inline std::vector<Bytes> IndexedSheet(const std::vector<Bytes>& cells,
                                       const std::vector<std::uint16_t>& rows_without_cells = {},
                                       const std::vector<Bytes>& before_dimensions = {}) {
  // The maps keep rows ascending, so blocks and ROW records come out in row order. span holds each
  // row's [first column, last column + 1).
  std::map<std::uint16_t, std::vector<Bytes>> rows;
  std::map<std::uint16_t, std::pair<std::uint16_t, std::uint16_t>> span;
  // A row listed here gets an empty span {0, 0}, and a cell in that row later replaces it.
  for (const std::uint16_t r : rows_without_cells) {
    rows[r];
    span[r] = {0, 0};
  }
  std::uint32_t rw_mic = 0xFFFFFFFF, rw_mac = 0;
  std::uint16_t col_mic = 0xFFFF, col_mac = 0;
  std::uint16_t previous_row = 0;
  for (const Bytes& c : cells) {
    const std::uint16_t id = Read16(c, 0);
    // These records follow a cell rather than start one, so they join the row of the cell before
    // them. previous_row starts at 0, so one at the head of the list joins row 0.
    if (id == 0x0207 || id == 0x04BC || id == 0x0221 || id == 0x0236 || id == 0x003C) {
      rows[previous_row].push_back(c);  // belongs to the FORMULA before it
      continue;
    }
    // c is a whole record, so its row sits after the 4-byte header.
    const std::uint16_t row = Read16(c, 4), first = Read16(c, 6);
    previous_row = row;
    const std::uint16_t last = (id == 0x00BD || id == 0x00BE) ? Read16(c, c.size() - 2) : first;
    rows[row].push_back(c);
    auto& sp = span[row];
    // An empty span takes this cell's columns outright. Otherwise a row listed with {0, 0} and one
    // cell at column 3 would keep 0 and end up {0, 4} instead of {3, 4}.
    if (sp.first == sp.second) sp = {first, static_cast<std::uint16_t>(last + 1)};
    sp.first = std::min(sp.first, first);
    sp.second = std::max<std::uint16_t>(sp.second, static_cast<std::uint16_t>(last + 1));
    rw_mic = std::min<std::uint32_t>(rw_mic, row);
    rw_mac = std::max<std::uint32_t>(rw_mac, row + 1u);
    col_mic = std::min(col_mic, first);
    col_mac = std::max<std::uint16_t>(col_mac, static_cast<std::uint16_t>(last + 1));
  }
  // With no cells, DIMENSIONS is all zero even when rows_without_cells added ROW records.
  if (cells.empty()) rw_mic = rw_mac = col_mic = col_mac = 0;
  std::map<int, std::vector<std::uint16_t>> blocks;
  // Rows 0 to 31 fall in block 0 and row 40 in block 1. Each block gets its ROWs, then its cells,
  // then a DBCELL.
  for (const auto& [row, _] : rows) blocks[row / 32].push_back(row);
  std::vector<Bytes> out;
  // The 16 fixed bytes plus one 4-byte DBCELL slot per block stay zero until FillOffsets.
  Bytes index(16 + 4 * blocks.size(), 0);
  out.push_back(Rec(0x020B, index));
  out.push_back(DefColWidth());
  for (const Bytes& r : before_dimensions) out.push_back(r);
  out.push_back(Dimensions(rw_mic, rw_mac, col_mic, col_mac));
  for (const auto& [_, block_rows] : blocks) {
    for (const std::uint16_t r : block_rows) out.push_back(Row(r, span[r].first, span[r].second));
    for (const std::uint16_t r : block_rows) {
      for (const Bytes& c : rows[r]) out.push_back(c);
    }
    // 4 bytes for the back offset plus 2 per ROW of the block.
    out.push_back(Rec(0x00D7, Bytes(4 + 2 * block_rows.size(), 0)));
  }
  // WINDOW2 closes the sheet here, with 18 zero bytes.
  out.push_back(Rec(0x023E, Bytes(18, 0)));
  return out;
}

// Fills INDEX (rows, DEFCOLWIDTH, DBCELL positions) and DBCELL (first ROW, first cell of each row)
// of every sheet of a built stream.
inline void FillOffsets(Bytes& s) {
  std::vector<std::uint32_t> sheets;
  std::size_t pos = 0;
  // The first pass reads the globals only, up to their EOF, taking each BOUNDSHEET's sheet
  // position.
  for (; pos + 4 <= s.size();) {
    const std::uint16_t id = Read16(s, pos);
    if (id == 0x0085) sheets.push_back(Read32(s, pos + 4));
    pos += 4 + Read16(s, pos + 2);
    if (id == 0x000A) break;
  }
  for (const std::uint32_t start : sheets) {
    std::vector<std::size_t> recs;
    // This lists the sheet's record offsets up to the first EOF, so it assumes no nested
    // substream.
    for (pos = start; pos + 4 <= s.size();) {
      recs.push_back(pos);
      const std::uint16_t id = Read16(s, pos);
      pos += 4 + Read16(s, pos + 2);
      if (id == 0x000A) break;
    }
    std::size_t index = 0, defcolwidth = 0, dimensions = 0;
    std::vector<std::size_t> dbcells, rows, cells;
    for (const std::size_t r : recs) {
      const std::uint16_t id = Read16(s, r);
      if (id == 0x020B) index = r;
      if (id == 0x0055) defcolwidth = r;
      if (id == 0x0200) dimensions = r;
      if (id == 0x0208) rows.push_back(r);
      if (id == 0x0203 || id == 0x027E || id == 0x00BD || id == 0x00FD || id == 0x0204 || id == 0x0201 ||
          id == 0x00BE || id == 0x0205 || id == 0x0006) {
        cells.push_back(r);
      }
      if (id == 0x00D7) {
        if (!rows.empty()) {
          // The back offset runs from the DBCELL to its block's first ROW.
          Write32(s, r + 4, static_cast<std::uint32_t>(r - rows.front()));
          // Adding 20 skips the first ROW, header and 16 data bytes. Each entry is the step from
          // the previous position, so with cells at 180 and 210 after a ROW at 100 the entries are
          // 60 and 30. Only the low 16 bits are stored.
          std::size_t base = rows.front() + 20;
          for (std::size_t k = 0; k < rows.size(); ++k) {
            // When no cell of this block sits at or after the row, the entry points at the DBCELL
            // itself, as CheckSheetLayout expects.
            std::size_t first = r;
            for (const std::size_t c : cells) {
              if (Read16(s, c + 4) >= Read16(s, rows[k] + 4)) {
                first = c;
                break;
              }
            }
            s[r + 8 + 2 * k] = static_cast<std::uint8_t>(first - base);
            s[r + 9 + 2 * k] = static_cast<std::uint8_t>((first - base) >> 8);
            base = first;
          }
        }
        dbcells.push_back(r);
        // Rows and cells are gathered per block, so each DBCELL sees only its own.
        rows.clear();
        cells.clear();
      }
    }
    // A sheet without an INDEX, such as one from BuildStream with plain records, has no offsets to
    // fill.
    if (!index) continue;
    // Stream offsets here are 4 more than data offsets. INDEX data at 4 and 8 gets DIMENSIONS'
    // 32-bit row bounds, data at 12 the DEFCOLWIDTH position, and from 16 on come the DBCELL
    // positions in stream order.
    Write32(s, index + 8, Read32(s, dimensions + 4));
    Write32(s, index + 12, Read32(s, dimensions + 8));
    Write32(s, index + 16, static_cast<std::uint32_t>(defcolwidth));
    for (std::size_t k = 0; k < dbcells.size(); ++k)
      Write32(s, index + 20 + 4 * k, static_cast<std::uint32_t>(dbcells[k]));
  }
}

}  // namespace velumin::xls::testing
