// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Workbook streams that once cost time or memory out of all proportion to their size, made here
// rather than kept as files: the tests and the benchmark build the same ones.
//   - SharedStringStream: one shared string of 65,535 CJK characters (192 KiB as UTF-8) shown by
//     `cells` cells of sheet1, below a header "word".
//   - ListedChartStream: sheet1 (columns "n" and "flag", rows n = 1..3), then one chart sheet whose
//     substream holds an INDEX record of 8 KiB, named by `listings` BOUNDSHEET entries.
//   - NestedChartStream: sheet1 as above, then `depth` chart substreams each opened inside the one
//     before (BOF ... BOF EOF ... EOF), every one named by its own BOUNDSHEET entry.
//   - RepeatedCellStream: sheet1 as above, then `repeats` MULRK records of 256 cells each, all
//     over row 5, columns 0 to 255; the last one's values are 1000 + column, the others' 7.
//   - PlainStream: sheet1 with a header and plain rows (a number, a short text), grown to at least
//     `bytes` bytes: a workbook of the same size without either trick.
#include <string>
#include <vector>

#include "workbook/biff/tests/stream_builder.h"

namespace velumin::xls::testing {

inline constexpr std::size_t kLongSharedChars = 65535;

inline Bytes SharedStringStream(int cells) {
  // The SST's characters, 16-bit, continued in CONTINUE records that each start with the flags byte.
  Bytes chars;
  for (std::size_t i = 0; i < kLongSharedChars; ++i)
    Add16(chars, static_cast<std::uint16_t>(0x4E00 + i % 0x5000));
  Bytes sst;
  Add32(sst, static_cast<std::uint32_t>(cells));
  Add32(sst, 1);
  Add16(sst, static_cast<std::uint16_t>(kLongSharedChars));
  sst.push_back(0x01);
  std::size_t at = std::min<std::size_t>(chars.size(), (8224 - sst.size()) / 2 * 2);
  sst.insert(sst.end(), chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(at));
  std::vector<Bytes> globals = DefaultXfs();
  globals.push_back(Rec(0x00FC, sst));
  while (at < chars.size()) {
    const std::size_t take = std::min<std::size_t>(chars.size() - at, 8222);
    Bytes more{0x01};
    more.insert(more.end(), chars.begin() + static_cast<std::ptrdiff_t>(at),
                chars.begin() + static_cast<std::ptrdiff_t>(at + take));
    globals.push_back(Rec(0x003C, more));
    at += take;
  }
  std::vector<Bytes> records{Label(0, 0, "word")};
  for (int r = 1; r <= cells; ++r) records.push_back(LabelSst(static_cast<std::uint16_t>(r), 0, 0));
  return BuildStream(globals, {{"sheet1", records}});
}

inline std::vector<Bytes> SmallSheet1() {
  std::vector<Bytes> records{Label(0, 0, "n"), Label(0, 1, "flag")};
  for (std::uint16_t r = 1; r <= 3; ++r) records.push_back(Number(r, 0, r));
  return records;
}

inline Bytes ListedChartStream(int listings) {
  // Globals with sheet1 and `listings` entries of the one chart; positions filled in below.
  Bytes s = Bof(0x0005);
  for (const Bytes& r : DefaultXfs()) AddBytes(s, r);
  std::vector<std::size_t> chart_fields;
  auto bound_sheet = [&](const std::string& name, std::uint8_t type) {
    Bytes d;
    Add32(d, 0);
    d.push_back(0);
    d.push_back(type);
    d.push_back(static_cast<std::uint8_t>(name.size()));
    d.push_back(0);
    AddLatin1(d, name);
    const std::size_t field = s.size() + 4;
    AddBytes(s, Rec(0x0085, d));
    return field;
  };
  const std::size_t sheet1_field = bound_sheet("sheet1", 0);
  for (int i = 0; i < listings; ++i) chart_fields.push_back(bound_sheet("c", 2));
  AddBytes(s, Eof());
  Write32(s, sheet1_field, static_cast<std::uint32_t>(s.size()));
  AddBytes(s, Bof(0x0010));
  for (const Bytes& r : SmallSheet1()) AddBytes(s, r);
  AddBytes(s, Eof());
  const std::uint32_t chart = static_cast<std::uint32_t>(s.size());
  for (const std::size_t f : chart_fields) Write32(s, f, chart);
  AddBytes(s, Bof(0x0020));
  Bytes index;
  Add32(index, 0);
  Add32(index, 0);
  Add32(index, 0);
  Add32(index, chart);
  for (int k = 0; k < 2048; ++k) Add32(index, chart);  // offsets past sheet1: each moves with a save
  AddBytes(s, Rec(0x020B, index));
  AddBytes(s, Eof());
  return s;
}

// The globals with sheet1 and `charts` chart entries, sheet1's substream after them; the charts'
// position fields are returned for the caller to fill.
inline Bytes GlobalsWithCharts(int charts, std::vector<std::size_t>& chart_fields) {
  Bytes s = Bof(0x0005);
  for (const Bytes& r : DefaultXfs()) AddBytes(s, r);
  auto bound_sheet = [&](const std::string& name, std::uint8_t type) {
    Bytes d;
    Add32(d, 0);
    d.push_back(0);
    d.push_back(type);
    d.push_back(static_cast<std::uint8_t>(name.size()));
    d.push_back(0);
    AddLatin1(d, name);
    const std::size_t field = s.size() + 4;
    AddBytes(s, Rec(0x0085, d));
    return field;
  };
  const std::size_t sheet1_field = bound_sheet("sheet1", 0);
  for (int i = 0; i < charts; ++i) chart_fields.push_back(bound_sheet("c", 2));
  AddBytes(s, Eof());
  Write32(s, sheet1_field, static_cast<std::uint32_t>(s.size()));
  AddBytes(s, Bof(0x0010));
  for (const Bytes& r : SmallSheet1()) AddBytes(s, r);
  AddBytes(s, Eof());
  return s;
}

inline Bytes NestedChartStream(int depth) {
  std::vector<std::size_t> fields;
  Bytes s = GlobalsWithCharts(depth, fields);
  for (const std::size_t f : fields) {
    Write32(s, f, static_cast<std::uint32_t>(s.size()));
    AddBytes(s, Bof(0x0020));
  }
  for (int i = 0; i < depth; ++i) AddBytes(s, Eof());
  return s;
}

inline Bytes RepeatedCellStream(int repeats) {
  std::vector<Bytes> records = SmallSheet1();
  for (int i = 0; i < repeats; ++i) {
    Bytes d;
    Add16(d, 5);
    Add16(d, 0);
    for (std::uint16_t c = 0; c < 256; ++c) {
      Add16(d, 15);
      Add32(d, RkInt(i + 1 == repeats ? 1000 + c : 7));
    }
    Add16(d, 255);
    records.push_back(Rec(0x00BD, d));
  }
  return BuildStream(DefaultXfs(), {{"sheet1", records}});
}

inline Bytes PlainStream(std::size_t bytes) {
  std::vector<Bytes> records{Label(0, 0, "n"), Label(0, 1, "flag")};
  std::size_t size = 0;
  for (std::uint16_t r = 1; size < bytes && r < 65535; ++r) {
    records.push_back(Number(r, 0, r));
    records.push_back(Label(r, 1, "plain text " + std::to_string(r)));
    size += records[records.size() - 2].size() + records.back().size();
  }
  return BuildStream(DefaultXfs(), {{"sheet1", records}});
}

}  // namespace velumin::xls::testing
