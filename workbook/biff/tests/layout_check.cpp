// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/tests/layout_check.h"

#include <algorithm>
#include <map>
#include <set>

namespace velumin::xls::testing {
namespace {

// Little-endian reads, as BIFF stores every integer: the bytes 0x34 0x12 read as 0x1234. Get32
// joins two such halves, low half first.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return Get16(p) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16);
}

// One record of the sheet: its id, the stream offset of its 4-byte header (what INDEX and DBCELL
// positions are compared with), and its data without the header.
struct Rec {
  std::uint16_t id;
  std::size_t pos;
  std::span<const std::uint8_t> data;
};

// Ids whose data starts with row, first column and XF. For 0x00BD and 0x00BE the record covers
// several columns, and its last two bytes hold the last one.
bool IsCell(std::uint16_t id) {
  switch (id) {
    case 0x0006:
    case 0x00BD:
    case 0x00BE:
    case 0x00D6:
    case 0x00FD:
    case 0x0201:
    case 0x0203:
    case 0x0204:
    case 0x0205:
    case 0x027E:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> CheckSheetLayout(std::span<const std::uint8_t> s, std::size_t start) {
  std::vector<std::string> problems;
  std::vector<Rec> recs;
  int depth = 0;
  // Collects records from the sheet's BOF to the EOF that closes it. depth counts nested BOFs: a
  // nested BOF and its closing EOF pass at depth 1 and are kept, while the records between them,
  // at depth 2 or more, are skipped.
  for (std::size_t pos = start; pos + 4 <= s.size();) {
    const std::uint16_t id = Get16(s.data() + pos);
    const std::size_t len = Get16(s.data() + pos + 2);
    // A length running past the stream ends the check with this problem alone, since no later
    // record can be located.
    if (pos + 4 + len > s.size()) {
      problems.push_back("record past the end");
      return problems;
    }
    if (depth <= 1) recs.push_back({id, pos, s.subspan(pos + 4, len)});
    if (id == 0x0809) ++depth;
    pos += 4 + len;
    if (id == 0x000A && --depth == 0) break;
  }
  // Lets a position read from INDEX or DBCELL be checked for landing exactly on a record start.
  // id_at gives -1 for any other offset.
  std::map<std::size_t, std::size_t> at;  // stream offset -> record index
  for (std::size_t i = 0; i < recs.size(); ++i) at[recs[i].pos] = i;
  auto id_at = [&](std::size_t pos) -> int {
    const auto it = at.find(pos);
    return it == at.end() ? -1 : recs[it->second].id;
  };

  std::vector<std::size_t> dbcells;
  std::uint32_t dim_rw_mic = 0, dim_rw_mac = 0, dim_col_mic = 0, dim_col_mac = 0;
  bool have_dim = false;
  std::map<int, std::pair<int, int>> row_cols;  // ROW record: row -> [colMic, colMac)
  int min_row = -1, max_row = -1;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const Rec& r = recs[i];
    if (r.id == 0x00D7) dbcells.push_back(i);
    // Only the first DIMENSIONS counts. Its row bounds are 32-bit and its column bounds 16-bit,
    // and the end of each range is exclusive.
    if (r.id == 0x0200 && !have_dim && r.data.size() >= 12) {
      have_dim = true;
      dim_rw_mic = Get32(r.data.data());
      dim_rw_mac = Get32(r.data.data() + 4);
      dim_col_mic = Get16(r.data.data() + 8);
      dim_col_mac = Get16(r.data.data() + 10);
    }
    if (r.id == 0x0208 && r.data.size() >= 6) {
      row_cols[Get16(r.data.data())] = {Get16(r.data.data() + 2), Get16(r.data.data() + 4)};
    }
  }
  for (const Rec& r : recs) {
    if (!IsCell(r.id) || r.data.size() < 6) continue;
    const int row = Get16(r.data.data());
    const int first = Get16(r.data.data() + 2);
    int last = first;
    // For example, a MULRK over row 5 starting at column 0 with 256 cells ends with 255, so its
    // columns 0..255 are checked.
    if ((r.id == 0x00BD || r.id == 0x00BE) && r.data.size() >= 8)
      last = Get16(r.data.data() + r.data.size() - 2);
    if (min_row < 0 || row < min_row) min_row = row;
    if (row > max_row) max_row = row;
    // The ends are exclusive: a cell in row 3 fits rows [0, 4) but not [0, 3).
    if (have_dim &&
        (static_cast<std::uint32_t>(row) < dim_rw_mic || static_cast<std::uint32_t>(row) >= dim_rw_mac ||
         static_cast<std::uint32_t>(first) < dim_col_mic ||
         static_cast<std::uint32_t>(last) >= dim_col_mac)) {
      problems.push_back("cell outside DIMENSIONS");
    }
    const auto rc = row_cols.find(row);
    if (rc != row_cols.end() && (first < rc->second.first || last >= rc->second.second)) {
      problems.push_back("cell outside its ROW's columns");
    }
  }

  for (const Rec& r : recs) {
    if (r.id != 0x020B) continue;
    if (r.data.size() < 16) {
      problems.push_back("INDEX too short");
      continue;
    }
    // INDEX data holds 16 fixed bytes (rows from offset 4 and 8, the DEFCOLWIDTH position at 12),
    // then one 32-bit DBCELL position per entry. The k-th entry must be the k-th DBCELL.
    const std::size_t n = (r.data.size() - 16) / 4;
    if (n != dbcells.size()) problems.push_back("INDEX entry count differs from the DBCELL count");
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t p = Get32(r.data.data() + 16 + 4 * k);
      if (id_at(p) != 0x00D7)
        problems.push_back("INDEX entry does not point at a DBCELL");
      else if (k < dbcells.size() && recs[dbcells[k]].pos != p)
        problems.push_back("INDEX entries out of order");
    }
    if (id_at(Get32(r.data.data() + 12)) != 0x0055) problems.push_back("INDEX does not point at DEFCOLWIDTH");
    const std::uint32_t rw_mic = Get32(r.data.data() + 4), rw_mac = Get32(r.data.data() + 8);
    if (min_row >= 0 &&
        (static_cast<std::uint32_t>(min_row) < rw_mic || static_cast<std::uint32_t>(max_row) >= rw_mac)) {
      problems.push_back("INDEX rows do not cover the cells");
    }
  }

  // Each DBCELL against the ROW records and cells of its block.
  std::size_t block_start = 0;
  // A block is every kept record after the previous DBCELL up to this one.
  for (const std::size_t d : dbcells) {
    std::vector<std::size_t> rows, cells;
    for (std::size_t i = block_start; i < d; ++i) {
      if (recs[i].id == 0x0208) rows.push_back(i);
      if (IsCell(recs[i].id)) cells.push_back(i);
    }
    block_start = d + 1;
    const Rec& db = recs[d];
    // The first 4 bytes give the distance back from the DBCELL to its block's first ROW. Then
    // comes one 16-bit entry per ROW.
    const std::uint32_t back = Get32(db.data.data());
    const std::size_t entries = (db.data.size() - 4) / 2;
    if (rows.empty()) {
      if (back != 0 || entries != 0) problems.push_back("DBCELL of a block without rows is not empty");
      continue;
    }
    if (back > db.pos || id_at(db.pos - back) != 0x0208) {
      problems.push_back("DBCELL does not point at a ROW");
    } else if (db.pos - back != recs[rows.front()].pos) {
      problems.push_back("DBCELL does not point at its block's first ROW");
    }
    if (entries != rows.size()) {
      problems.push_back("DBCELL entry count differs from its ROW count");
      continue;
    }
    // base starts just past the first ROW. Each entry adds onto the previous position, so for a
    // ROW at 100 with 16 data bytes, entries 60 and 30 expect the first cells at 180 and 210.
    std::size_t base = recs[rows.front()].pos + 4 + recs[rows.front()].data.size();
    for (std::size_t k = 0; k < entries; ++k) {
      base += Get16(db.data.data() + 4 + 2 * k);
      const int row = Get16(recs[rows[k]].data.data());
      // The row's first cell, or where its cells would be when it has none.
      std::size_t expect = db.pos;
      // This is the block's first cell in a row at or after this one, or the DBCELL itself when
      // none follows.
      for (const std::size_t c : cells) {
        if (Get16(recs[c].data.data()) >= row) {
          expect = recs[c].pos;
          break;
        }
      }
      // Later entries add onto this one, so one miss makes the rest meaningless.
      if (base != expect) {
        problems.push_back("DBCELL offset of a row misses its first cell");
        break;
      }
    }
  }
  // Each kind of problem is reported once and in a fixed order, so the lists of two streams
  // compare.
  std::sort(problems.begin(), problems.end());
  problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
  return problems;
}

}  // namespace velumin::xls::testing
