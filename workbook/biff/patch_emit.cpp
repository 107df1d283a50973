// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The patcher's last stage: the sheet written anew, then its DBCELL and INDEX offsets filled in.
#include <algorithm>
#include <cstring>

#include "workbook/biff/patch_stages.h"

namespace velumin::xls::patch {

using biff::PutU16;
using biff::PutU32;
using biff::U16;
using biff::U32;
namespace id = biff::id;

void AppendRecord(Bytes& out, std::uint16_t record_id, std::span<const std::uint8_t> data) {
  if (data.size() > biff::kMaxRecordData) Refuse("a record would exceed the BIFF8 size limit");
  const std::size_t at = out.size();
  out.resize(at + 4 + data.size());
  PutU16(out.data() + at, record_id);
  PutU16(out.data() + at + 2, static_cast<std::uint16_t>(data.size()));
  if (!data.empty()) std::memcpy(out.data() + at + 4, data.data(), data.size());
}

namespace {
std::size_t Here(const Bytes& out) { return out.size(); }
}  // namespace

void SheetEmitter::Emit(Bytes& out) {
  if (out.size() != sv_.start) Bad("patched sheet emitted at the wrong place");
  EmitOriginals(out, sv_.start, sv_.region_begin);
  for (const Block* b : sv_.order) EmitBlock(out, *b);
  EmitOriginals(out, sv_.region_end, sv_.end);
  FillIndexes(out);
}

std::uint32_t SheetEmitter::Shift(std::uint32_t v, std::size_t old_end, std::int64_t delta) {
  if (v < old_end) return v;
  const std::int64_t moved = static_cast<std::int64_t>(v) + delta;
  if (moved < 0 || moved > 0xFFFFFFFFll) Refuse("an offset would leave the 32-bit range");
  return static_cast<std::uint32_t>(moved);
}

// Where an absolute offset into this sheet points after the patch: into a record written anew, to
// where that record went; into copied bytes, to where they went. Other offsets after the sheet move
// by delta, offsets before it stay.
std::uint32_t SheetEmitter::Remap(std::uint32_t v, std::int64_t delta) const {
  if (const auto to = NewPosition(v)) return static_cast<std::uint32_t>(*to);
  return Shift(v, sv_.end, delta);
}

// The new offset of old offset v, if what it points at went into the output.
std::optional<std::size_t> SheetEmitter::NewPosition(std::size_t v) const {
  const auto moved =
      std::lower_bound(moved_.begin(), moved_.end(), std::pair<std::size_t, std::size_t>(v, 0));
  if (moved != moved_.end() && moved->first == v) return moved->second;
  auto range = std::upper_bound(copied_.begin(), copied_.end(), v,
                                [](std::size_t at, const CopiedRange& c) { return at < c.from; });
  if (range == copied_.begin()) return std::nullopt;
  --range;
  if (v >= range->from + range->size) return std::nullopt;
  return range->to + (v - range->from);
}

// Copies old bytes; a range that continues the previous one in both streams extends it.
void SheetEmitter::Copy(Bytes& out, std::size_t from, std::size_t size) {
  if (size == 0) return;
  const std::size_t at = Here(out);
  out.insert(out.end(), s_.begin() + static_cast<std::ptrdiff_t>(from),
             s_.begin() + static_cast<std::ptrdiff_t>(from + size));
  if (!copied_.empty() && copied_.back().from + copied_.back().size == from &&
      copied_.back().to + copied_.back().size == at) {
    copied_.back().size += size;
  } else {
    copied_.push_back({from, at, size});
  }
}

// The bytes [from, to) as they were, apart from INDEX and changed ROW or DIMENSIONS records, which
// are written anew.
void SheetEmitter::EmitOriginals(Bytes& out, std::size_t from, std::size_t to) {
  std::vector<std::size_t> anew;
  for (const std::size_t i : sv_.indexes) {
    if (i >= from && i < to) anew.push_back(i);
  }
  for (auto it = plan_.modified.lower_bound(from); it != plan_.modified.end() && it->first < to; ++it) {
    anew.push_back(it->first);
  }
  std::sort(anew.begin(), anew.end());
  std::size_t at = from;
  for (const std::size_t i : anew) {
    Copy(out, at, i - at);
    EmitOriginal(out, SheetRecord{U16(s_.data() + i), false, i, sv_.SizeAt(i)});
    at = i + 4 + sv_.SizeAt(i);
  }
  Copy(out, at, to - at);
}

void SheetEmitter::EmitOriginal(Bytes& out, const SheetRecord& r) {
  if (!r.nested && r.id == id::kIndex) {
    Moved(r.offset, Here(out));
    index_at_.emplace_back(r.offset, Here(out));
    Bytes d(16 + 4 * IndexEntries(r.offset) + (r.size - 16) % 4, 0);  // filled in once every offset is known
    AppendRecord(out, r.id, d);
    return;
  }
  if (const auto it = plan_.modified.find(r.offset); it != plan_.modified.end()) {
    Moved(r.offset, Here(out));
    AppendRecord(out, r.id, it->second);
    return;
  }
  Copy(out, r.offset, 4 + r.size);
}

void SheetEmitter::EmitCells(Bytes& out, const Bytes& records, std::vector<Placed>& cells) {
  for (std::size_t p = 0; p < records.size();) {
    const std::size_t size = 4 + U16(records.data() + p + 2);
    cells.push_back({U16(records.data() + p + 4), Here(out), size});
    out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(p),
               records.begin() + static_cast<std::ptrdiff_t>(p + size));
    p += size;
  }
}

void SheetEmitter::EmitNewRows(Bytes& out, const Block& b, std::size_t anchor, std::vector<Placed>& rows) {
  for (const NewRow& r : b.new_rows) {
    if (!b.is_new && r.anchor != anchor) continue;
    rows.push_back({r.row, Here(out), 4 + r.data.size()});
    AppendRecord(out, id::kRow, r.data);
  }
}

void SheetEmitter::EmitNewCells(Bytes& out, const Block& b, std::size_t anchor, std::vector<Placed>& cells) {
  for (const NewCell& c : b.new_cells) {
    if (!b.is_new && c.anchor != anchor) continue;
    EmitCells(out, c.records, cells);
  }
}

void SheetEmitter::EmitBlock(Bytes& out, const Block& b) {
  if (!b.is_new && !b.touched) {
    // Unchanged: its DBCELL's offsets are relative to the block, so the bytes go over as they are.
    EmitOriginals(out, b.begin, b.end);
    // A DBCELL ends its block.
    if (b.dbcell) new_dbcells_.push_back(Here(out) - 4 - sv_.SizeAt(*b.dbcell));
    return;
  }
  std::vector<Placed> rows, cells;
  std::optional<std::size_t> dbcell_at;
  if (b.is_new) {
    EmitNewRows(out, b, 0, rows);
    EmitNewCells(out, b, 0, cells);
    if (sv_.uses_dbcell) {
      dbcell_at = Here(out);
      AppendRecord(out, id::kDbCell, Bytes(4 + 2 * rows.size(), 0));
    }
  } else {
    ForEachRecord(s_, b.begin, b.end, b.depth, [&](const SheetRecord& r) {
      EmitNewRows(out, b, r.offset, rows);
      EmitNewCells(out, b, r.offset, cells);
      if (const auto it = plan_.replaced.find(r.offset); it != plan_.replaced.end()) {
        if (!it->second.empty()) Moved(r.offset, Here(out));
        EmitCells(out, it->second, cells);  // a replaced cell has no records of its own after it
        return;
      }
      if (b.dbcell && r.offset == *b.dbcell) {
        Moved(r.offset, Here(out));
        dbcell_at = Here(out);
        AppendRecord(out, id::kDbCell, Bytes(4 + 2 * rows.size(), 0));
        return;
      }
      if (!r.nested && r.id == id::kDbCell) new_dbcells_.push_back(Here(out));
      // Positions for the block's new DBCELL.
      if (!r.nested && r.id == id::kRow) rows.push_back({U16(sv_.Data(r.offset)), Here(out), 0});
      if (!r.nested && IsCellRecord(r.id)) cells.push_back({U16(sv_.Data(r.offset)), Here(out), 0});
      EmitOriginal(out, r);
      if (!r.nested && r.id == id::kRow) rows.back().size = Here(out) - rows.back().pos;
    });
    EmitNewRows(out, b, b.end, rows);
    EmitNewCells(out, b, b.end, cells);
  }
  if (dbcell_at) {
    new_dbcells_.push_back(*dbcell_at);
    FillDbCell(out, *dbcell_at, rows, cells);
  }
}

// DBCELL: offset back to the block's first ROW, then for each ROW the offset of its first cell
// record (for a row without cells, where its cells would start), each relative to the previous.
void SheetEmitter::FillDbCell(Bytes& out, std::size_t at, const std::vector<Placed>& rows,
                              const std::vector<Placed>& cells) {
  std::uint8_t* d = out.data() + at + 4;
  if (rows.empty()) return;
  PutU32(d, static_cast<std::uint32_t>(at - rows.front().pos));
  std::size_t base = rows.front().pos + rows.front().size;
  std::size_t c = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    while (c < cells.size() && cells[c].row < rows[k].row) ++c;
    const std::size_t first = c < cells.size() ? cells[c].pos : at;
    if (first < base || first - base > 0xFFFF) Refuse("a row block's cells are out of order");
    PutU16(d + 4 + 2 * k, static_cast<std::uint16_t>(first - base));
    base = first;
  }
}

bool SheetEmitter::IndexConsistent(std::size_t i) const {
  const std::size_t size = sv_.SizeAt(i);
  const std::size_t n = (size - 16) / 4;
  if ((size - 16) % 4 != 0 || n != sv_.dbcells.size()) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (U32(sv_.Data(i) + 16 + 4 * k) != sv_.dbcells[k]) return false;
  }
  return true;
}

std::size_t SheetEmitter::IndexEntries(std::size_t i) const {
  if (IndexConsistent(i)) {
    std::size_t n = sv_.dbcells.size();
    for (const Block* b : sv_.order) n += b->is_new && sv_.uses_dbcell ? 1 : 0;
    return n;
  }
  if (plan_.new_blocks) Refuse("the sheet's INDEX does not match its row blocks");
  return (sv_.SizeAt(i) - 16) / 4;
}

void SheetEmitter::FillIndexes(Bytes& out) {
  std::sort(moved_.begin(), moved_.end());
  const std::int64_t delta = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(sv_.end);
  for (const auto& [i, at] : index_at_) {
    const std::uint8_t* old = sv_.Data(i);
    std::uint8_t* d = out.data() + at + 4;
    const std::size_t size = sv_.SizeAt(i);
    std::uint32_t rw_mic = U32(old + 4), rw_mac = U32(old + 8);
    const auto& rows = plan_.index_rows;
    if (rows.first != kNone) {
      if (rw_mac <= rw_mic) {
        rw_mic = static_cast<std::uint32_t>(rows.first);
        rw_mac = static_cast<std::uint32_t>(rows.second);
      } else {
        rw_mic = std::min<std::uint32_t>(rw_mic, static_cast<std::uint32_t>(rows.first));
        rw_mac = std::max<std::uint32_t>(rw_mac, static_cast<std::uint32_t>(rows.second));
      }
    }
    PutU32(d, U32(old));
    PutU32(d + 4, rw_mic);
    PutU32(d + 8, rw_mac);
    PutU32(d + 12, Remap(U32(old + 12), delta));
    if (IndexConsistent(i)) {
      if (16 + 4 * new_dbcells_.size() != size + 4 * (new_dbcells_.size() - sv_.dbcells.size())) {
        Refuse("row blocks lost track of their DBCELL records");
      }
      for (std::size_t k = 0; k < new_dbcells_.size(); ++k) {
        PutU32(d + 16 + 4 * k, static_cast<std::uint32_t>(new_dbcells_[k]));
      }
    } else {
      const std::size_t n = (size - 16) / 4;
      for (std::size_t k = 0; k < n; ++k) PutU32(d + 16 + 4 * k, Remap(U32(old + 16 + 4 * k), delta));
      std::memcpy(d + 16 + 4 * n, old + 16 + 4 * n, (size - 16) % 4);
    }
  }
}

}  // namespace velumin::xls::patch
