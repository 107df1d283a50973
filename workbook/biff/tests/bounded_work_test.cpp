// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Hostile streams cost work and memory in proportion to their size. Memory is counted by this
// program's own allocator (which also refuses to let a blow-up take the machine), work by the bytes
// of records the walks over the streams decode.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "workbook/biff/biff_format.h"
#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/biff/tests/hostile_streams.h"

// AddressSanitizer keeps its own books of every allocation: there the memory figures are left out
// and the rest of each test runs as it is.
#if defined(__SANITIZE_ADDRESS__)
#define VELUMIN_COUNTS_MEMORY 0
#else
#define VELUMIN_COUNTS_MEMORY 1
#endif

namespace {

std::atomic<long long> g_live{0}, g_peak{0};
#if VELUMIN_COUNTS_MEMORY
constexpr long long kCap = 512ll << 20;  // a blow-up fails the test rather than the machine
constexpr std::size_t kHeader = alignof(std::max_align_t);  // holds the block's size

void* Allocate(std::size_t n) {
  const long long live = g_live += static_cast<long long>(n);
  if (live > kCap) {
    g_live -= static_cast<long long>(n);
    throw std::bad_alloc();
  }
  if (live > g_peak) g_peak = live;
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (!p) {
    g_live -= static_cast<long long>(n);
    throw std::bad_alloc();
  }
  std::memcpy(p, &n, sizeof n);
  return p + kHeader;
}

void Release(void* q) noexcept {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - kHeader;
  std::size_t n;
  std::memcpy(&n, p, sizeof n);
  g_live -= static_cast<long long>(n);
  std::free(p);
}
#endif

}  // namespace

#if VELUMIN_COUNTS_MEMORY
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
#endif

namespace velumin::xls {
namespace {

using namespace testing;  // the stream builders

// Peak of the live heap while `f` runs, above what was live before.
template <typename F>
long long PeakDuring(F&& f) {
  const long long before = g_live;
  g_peak = before;
  f();
  return g_peak - before;
}

TEST(BoundedWork, SharedStringIsHeldOnceHoweverManyCellsShowIt) {
  // 1,000 cells of a 192 KiB string: 188 MiB of text as cells, within the budget.
  const Bytes stream = SharedStringStream(1000);
  const std::size_t utf8_size = kLongSharedChars * 3;
  WorkbookModel model;
  const long long peak = PeakDuring([&] { model = ReadWorkbookStream(stream); });
  const Sheet& sheet = model.sheets.at(0);
  ASSERT_EQ(sheet.cells.size(), 1001u);
  for (std::size_t i = 1; i < sheet.cells.size(); ++i) {
    ASSERT_EQ(sheet.cells[i].kind, CellKind::Text);
    ASSERT_EQ(sheet.cells[i].text().size(), utf8_size) << "cell " << i;
  }
  EXPECT_EQ(sheet.cells[1000].text().substr(0, 6), "\xE4\xB8\x80\xE4\xB8\x81");  // 一丁
  EXPECT_EQ(sheet.cells[1000].text(), sheet.cells[1].text());
  if (VELUMIN_COUNTS_MEMORY) {
    EXPECT_LT(peak, static_cast<long long>(4 * stream.size() + (1 << 20)))
        << "stream of " << stream.size() << " bytes";
  }
}

TEST(BoundedWork, TextPastTheBudgetIsRefusedWithoutBeingBuilt) {
  // 1,400 cells of the same string: 263 MiB of text, past the 256 MiB budget.
  const Bytes stream = SharedStringStream(1400);
  std::optional<XlsErrorCode> refused;
  const long long peak = PeakDuring([&] {
    try {
      (void)ReadWorkbookStream(stream);
    } catch (const XlsError& e) {
      refused = e.code();
    }
  });
  EXPECT_EQ(refused, XlsErrorCode::TooLarge);
  if (VELUMIN_COUNTS_MEMORY) {
    EXPECT_LT(peak, static_cast<long long>(4 * stream.size() + (1 << 20)));
  }
}

TEST(BoundedWork, ChartListedManyTimesIsShiftedOncePerSave) {
  // 50,000 entries name one chart whose INDEX holds 8 KiB of offsets: 650 KiB of stream.
  const Bytes stream = ListedChartStream(50000);
  const std::vector<CellEdit> edits{{2, 1, CellEdit::Kind::Text, "1", 0}};
  const std::uint64_t walked_before = biff::record_bytes_walked.load();
  Bytes out;
  const long long peak = PeakDuring([&] { out = PatchWorkbookStream(stream, 0, edits); });
  const std::uint64_t walked = biff::record_bytes_walked.load() - walked_before;
  EXPECT_LE(walked, 12 * stream.size()) << "stream of " << stream.size() << " bytes";
  if (VELUMIN_COUNTS_MEMORY) {
    EXPECT_LT(peak, static_cast<long long>(12 * stream.size()));
  }

  // The edit is in, and every entry and every INDEX offset of the chart moved with it.
  const WorkbookModel m = ReadWorkbookStream(out);
  ASSERT_EQ(m.sheets.size(), 50001u);
  ASSERT_EQ(m.sheets[0].cells.size(), 6u);
  EXPECT_EQ(m.sheets[0].cells[4].text(), "1");
  const std::uint32_t chart = m.sheets[1].bof_offset;
  const std::size_t old_chart = ReadWorkbookStream(stream).sheets[1].bof_offset;
  ASSERT_GT(out.size(), stream.size());
  EXPECT_EQ(chart, old_chart + (out.size() - stream.size()));
  for (const Sheet& s : m.sheets) {
    if (!s.is_worksheet) {
      ASSERT_EQ(s.bof_offset, chart);
    }
  }
  const std::size_t index = chart + 20;
  ASSERT_EQ(Read16(out, index), 0x020B);
  for (std::size_t k = 12; k < 16 + 4 * 2048; k += 4) ASSERT_EQ(Read32(out, index + 4 + k), chart) << k;
}

// Every chart entry at its own nested BOF: each later sheet's walk would cover all the ones inside
// it. Sheets never share bytes, so the save refuses the list as soon as one starts inside another,
// and the records decoded stay a small multiple of the stream at any depth.
TEST(BoundedWork, NestedSheetsCostOneWalkAndAreRefused) {
  const std::vector<CellEdit> edits{{2, 1, CellEdit::Kind::Text, "1", 0}};
  for (const int depth : {2, 2000, 8000}) {
    SCOPED_TRACE(depth);
    const Bytes stream = NestedChartStream(depth);
    ASSERT_EQ(ReadWorkbookStream(stream).sheets.size(), static_cast<std::size_t>(depth) + 1);
    const std::uint64_t walked_before = biff::record_bytes_walked.load();
    std::optional<XlsErrorCode> refused;
    try {
      (void)PatchWorkbookStream(stream, 0, edits);
    } catch (const XlsError& e) {
      refused = e.code();
    }
    const std::uint64_t walked = biff::record_bytes_walked.load() - walked_before;
    EXPECT_EQ(refused, XlsErrorCode::BadRecord);
    EXPECT_LE(walked, 12 * stream.size()) << "stream of " << stream.size() << " bytes";
  }
}

// 4 MiB of MULRK records that repeat the same 256 cells: memory follows the 261 cells there are,
// not the 700,000 cell records, and the last record of each cell wins.
TEST(BoundedWork, RepeatedCellsAreHeldOnceWhileTheSheetIsRead) {
  const Bytes stream = RepeatedCellStream(2700);
  WorkbookModel model;
  const long long peak = PeakDuring([&] { model = ReadWorkbookStream(stream); });
  const Sheet& sheet = model.sheets.at(0);
  ASSERT_EQ(sheet.cells.size(), 5u + 256u);
  for (std::size_t i = 1; i < sheet.cells.size(); ++i) {
    const auto& a = sheet.cells[i - 1];
    const auto& b = sheet.cells[i];
    ASSERT_TRUE(a.row < b.row || (a.row == b.row && a.col < b.col)) << i;
  }
  for (std::uint16_t c = 0; c < 256; ++c) {
    const auto& cell = sheet.cells[5 + c];
    ASSERT_EQ(cell.row, 5);
    ASSERT_EQ(cell.col, c);
    ASSERT_EQ(cell.number, 1000 + c);
  }
  if (VELUMIN_COUNTS_MEMORY) {
    EXPECT_LT(peak, static_cast<long long>(stream.size() / 8)) << "stream of " << stream.size() << " bytes";
  }
}

// The shared strings' own copies count too: 1,365 cells of the 192 KiB string stay within 256 MiB,
// the string itself beside them does not.
TEST(BoundedWork, SharedStringsCountAgainstTheBudgetAsWellAsTheirCells) {
  std::optional<XlsErrorCode> refused;
  try {
    (void)ReadWorkbookStream(SharedStringStream(1365));
  } catch (const XlsError& e) {
    refused = e.code();
  }
  EXPECT_EQ(refused, XlsErrorCode::TooLarge);
}

}  // namespace
}  // namespace velumin::xls
