// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/biff_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/unicode.h"
#include "workbook/biff/biff_format.h"

namespace velumin::xls {
namespace {

using biff::CheckBof;
using biff::F64;
using biff::Record;
using biff::RecordAt;
using biff::U16;
using biff::U32;
namespace id = biff::id;

[[noreturn]] void Bad(const std::string& what) { throw XlsError(XlsErrorCode::BadRecord, what); }

// Walks the data of a record and its CONTINUE records as one byte sequence. Characters of a string
// are the exception: where they go on in the next record, that record starts with a fresh flags
// byte (8 or 16 bits per character).
class SegmentReader {
 public:
  explicit SegmentReader(std::span<const std::span<const std::uint8_t>> segments) : segs_(segments) {}

  bool AtEnd() {
    Normalize();
    return seg_ == segs_.size();
  }
  bool Byte(std::uint8_t& v) {
    Normalize();
    if (seg_ == segs_.size()) return false;
    v = segs_[seg_][pos_++];
    return true;
  }
  bool U16(std::uint16_t& v) {
    std::uint8_t a, b;
    if (!Byte(a) || !Byte(b)) return false;
    v = static_cast<std::uint16_t>(a | (b << 8));
    return true;
  }
  bool U32(std::uint32_t& v) {
    std::uint16_t a, b;
    if (!U16(a) || !U16(b)) return false;
    v = a | (static_cast<std::uint32_t>(b) << 16);
    return true;
  }
  bool Skip(std::size_t n) {
    while (n > 0) {
      Normalize();
      if (seg_ == segs_.size()) return false;
      const std::size_t take = std::min(n, segs_[seg_].size() - pos_);
      pos_ += take;
      n -= take;
    }
    return true;
  }
  bool Chars(std::size_t cch, bool high, std::string& out) {
    Utf8Builder b(out);
    while (cch > 0) {
      if (seg_ >= segs_.size()) return false;
      const std::size_t avail = segs_[seg_].size() - pos_;
      const std::size_t fit = high ? avail / 2 : avail;
      if (fit == 0) {
        ++seg_;
        pos_ = 0;
        if (seg_ >= segs_.size() || segs_[seg_].empty()) return false;
        high = segs_[seg_][0] & 0x01;
        pos_ = 1;
        continue;
      }
      const std::size_t take = std::min(fit, cch);
      const std::uint8_t* p = segs_[seg_].data() + pos_;
      if (high) {
        b.Utf16(p, take);
        pos_ += 2 * take;
      } else {
        b.Latin1(p, take);
        pos_ += take;
      }
      cch -= take;
    }
    b.Finish();
    return true;
  }

 private:
  void Normalize() {
    while (seg_ < segs_.size() && pos_ == segs_[seg_].size()) {
      ++seg_;
      pos_ = 0;
    }
  }
  std::span<const std::span<const std::uint8_t>> segs_;
  std::size_t seg_ = 0;
  std::size_t pos_ = 0;
};

// The data of the record at pos and of the CONTINUE records right after it; returns the offset
// after the last of them.
std::size_t CollectSegments(std::span<const std::uint8_t> stream, const Record& first,
                            std::vector<std::span<const std::uint8_t>>& segs) {
  segs.clear();
  segs.push_back(first.data);
  std::size_t pos = first.end();
  while (pos < stream.size()) {
    const Record next = RecordAt(stream, pos);
    if (next.id != id::kContinue) break;
    segs.push_back(next.data);
    pos = next.end();
  }
  return pos;
}

[[noreturn]] void TooMuchText() {
  throw XlsError(XlsErrorCode::TooLarge,
                 "the workbook holds more than " + std::to_string(kTextBudget >> 20) + " MiB of text");
}

// Each shared string goes into the store once; cells that show it refer to it there. The store's
// copies count against the text budget too, whether a cell shows them or not.
void ReadSst(std::span<const std::span<const std::uint8_t>> segs, TextStore& store,
             std::vector<std::string_view>& sst, std::size_t& text_total) {
  SegmentReader r(segs);
  std::uint32_t total = 0, unique = 0;
  if (!r.U32(total) || !r.U32(unique)) Bad("SST header cut off");
  std::size_t bytes = 0;
  for (const auto& s : segs) bytes += s.size();
  // The unique count can lie: it only caps the loop, the data decides how many strings there are.
  sst.reserve(std::min<std::size_t>(unique, bytes / 3));
  std::string s;
  for (std::uint32_t i = 0; i < unique && !r.AtEnd(); ++i) {
    std::uint16_t cch = 0, runs = 0;
    std::uint8_t flags = 0;
    std::uint32_t ext = 0;
    if (!r.U16(cch) || !r.Byte(flags)) Bad("SST string header cut off");
    if ((flags & 0x08) && !r.U16(runs)) Bad("SST run count cut off");
    if ((flags & 0x04) && !r.U32(ext)) Bad("SST phonetic size cut off");
    s.clear();
    if (!r.Chars(cch, flags & 0x01, s)) Bad("SST string longer than its records");
    text_total += s.size();
    if (text_total > kTextBudget) TooMuchText();
    sst.push_back(store.Add(s));
    if (!r.Skip(4 * static_cast<std::size_t>(runs)) || !r.Skip(ext))
      Bad("SST string tail longer than its records");
  }
}

struct BoundSheet {
  std::uint32_t offset;
  std::uint8_t type;
  std::string name;
};

struct Globals {
  std::size_t end = 0;  // offset after the globals' EOF
  bool date1904 = false;
  std::vector<BoundSheet> sheets;
  std::shared_ptr<TextStore> texts = std::make_shared<TextStore>();
  std::vector<std::string_view> sst;  // in `texts`
  std::size_t sst_bytes = 0;          // the shared strings' text, counted against the budget
  std::vector<bool> xf_is_date;
};

Globals ReadGlobals(std::span<const std::uint8_t> stream) {
  Globals g;
  if (stream.empty()) Bad("empty Workbook stream");
  CheckBof(RecordAt(stream, 0), biff::kBofGlobals);
  std::vector<std::uint16_t> xf_formats;
  std::unordered_map<std::uint16_t, bool> format_is_date;
  std::vector<std::span<const std::uint8_t>> segs;
  std::size_t pos = RecordAt(stream, 0).end();
  for (;;) {
    if (pos >= stream.size())
      throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside the globals");
    const Record r = RecordAt(stream, pos);
    pos = r.end();
    const std::uint8_t* d = r.data.data();
    const std::size_t n = r.data.size();
    switch (r.id) {
      case id::kEof:
        g.end = pos;
        goto done;
      case id::kFilePass:
        throw XlsError(XlsErrorCode::Encrypted, "the workbook is protected with a password");
      case id::kBoundSheet: {
        if (n < 8) Bad("BOUNDSHEET too short");
        BoundSheet s{U32(d), d[5], {}};
        if (!biff::ReadUnicodeString(r.data, 6, 1, s.name)) Bad("BOUNDSHEET name longer than its record");
        g.sheets.push_back(std::move(s));
        break;
      }
      case id::kDateMode:
        if (n < 2) Bad("DATEMODE too short");
        g.date1904 = U16(d) == 1;
        break;
      case id::kFormat: {
        if (n < 4) Bad("FORMAT too short");
        std::string text;
        if (!biff::ReadUnicodeString(r.data, 2, 2, text)) Bad("FORMAT string longer than its record");
        format_is_date[U16(d)] = biff::IsDateFormatString(text);
        break;
      }
      case id::kXf:
        if (n < 4) Bad("XF too short");
        xf_formats.push_back(U16(d + 2));
        break;
      case id::kSst:
        pos = CollectSegments(stream, r, segs);
        ReadSst(segs, *g.texts, g.sst, g.sst_bytes);
        break;
      default:
        break;
    }
  }
done:
  g.xf_is_date.resize(xf_formats.size());
  for (std::size_t i = 0; i < xf_formats.size(); ++i) {
    const auto it = format_is_date.find(xf_formats[i]);
    g.xf_is_date[i] = it != format_is_date.end() ? it->second : biff::IsBuiltInDateFormat(xf_formats[i]);
  }
  return g;
}

class SheetReader {
 public:
  // `text_total` counts the text of every cell read so far, across sheets, against the budget.
  SheetReader(std::span<const std::uint8_t> stream, const Globals& g, Sheet& sheet, std::size_t& text_total)
      : stream_(stream), g_(g), cells_(sheet.cells), store_(*g.texts), text_total_(text_total) {
    sheet.texts = g.texts;
  }

  // Reads the substream whose BOF is at offset; returns the offset after its EOF.
  std::size_t Read(std::size_t offset) {
    const Record bof = RecordAt(stream_, offset);
    CheckBof(bof, biff::kBofWorksheet);
    std::size_t pos = bof.end();
    int nested = 0;  // depth inside embedded chart substreams
    for (;;) {
      if (pos >= stream_.size())
        throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside a sheet");
      const Record r = RecordAt(stream_, pos);
      pos = r.end();
      if (nested > 0) {
        if (r.id == id::kBof) ++nested;
        if (r.id == id::kEof) --nested;
        continue;
      }
      switch (r.id) {
        case id::kEof:
          Finish();
          return pos;
        case id::kBof:
          ++nested;
          break;
        case id::kDimensions:
          Reserve(r);
          break;
        case id::kString:
          pos = StringResult(r);
          break;
        case id::kShrFmla:
        case id::kArray:
        case id::kTable:
          break;  // may stand between a FORMULA and its STRING
        default:
          pending_string_ = kNone;
          CellRecord(r);
          break;
      }
    }
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void Reserve(const Record& r) {
    if (r.data.size() < 12 || !cells_.empty()) return;
    const std::uint32_t rows = U32(r.data.data() + 4) - std::min(U32(r.data.data() + 4), U32(r.data.data()));
    const std::uint32_t cols =
        U16(r.data.data() + 10) - std::min(U16(r.data.data() + 10), U16(r.data.data() + 8));
    // The used range is only a hint: never reserve more than the remaining records can hold.
    const std::size_t cap = (stream_.size() - r.end()) / 14;
    cells_.reserve(std::min<std::size_t>(static_cast<std::size_t>(rows) * cols, cap));
  }

  // The cell's slot: a new one, or the one an earlier record of the same cell had (the last record
  // of a cell wins), so that memory follows the distinct cells, not the records. kNone past the
  // last column.
  std::size_t Add(std::uint16_t row, std::uint16_t col, std::uint16_t xf, CellKind kind, double number) {
    if (col >= biff::kColumnLimit) return kNone;
    const std::uint32_t key = static_cast<std::uint32_t>(row) << 16 | col;
    std::size_t at = cells_.size();
    if (!unsorted_ && !cells_.empty()) {
      const auto& prev = cells_.back();
      if (prev.row > row || (prev.row == row && prev.col >= col)) {
        // Rare writers emit cells out of order or twice: from here on, each cell is found by position.
        unsorted_ = true;
        slots_.reserve(cells_.size() + 1);
        for (std::size_t i = 0; i < cells_.size(); ++i)
          slots_.emplace(static_cast<std::uint32_t>(cells_[i].row) << 16 | cells_[i].col, i);
      }
    }
    if (unsorted_) at = slots_.try_emplace(key, cells_.size()).first->second;
    velumin::xls::Cell& c = at == cells_.size() ? cells_.emplace_back() : (cells_[at] = velumin::xls::Cell{});
    c.row = row;
    c.col = col;
    c.kind = kind;
    c.number = number;
    c.xf = xf;
    c.is_date = kind == CellKind::Number && xf < g_.xf_is_date.size() && g_.xf_is_date[xf];
    return at;
  }

  // A shared string is counted for every cell that shows it: the table holds each cell's copy.
  void CountText(std::size_t size) {
    text_total_ += size;
    if (text_total_ > kTextBudget) TooMuchText();
  }

  // `text` is held by the store already.
  std::size_t AddText(std::uint16_t row, std::uint16_t col, std::uint16_t xf, std::string_view text) {
    if (col >= biff::kColumnLimit) return kNone;
    CountText(text.size());
    const std::size_t at = Add(row, col, xf, CellKind::Text, 0);
    cells_[at].set_text(text);
    return at;
  }

  void CellRecord(const Record& r) {
    const std::uint8_t* d = r.data.data();
    const std::size_t n = r.data.size();
    auto need = [&](std::size_t size) {
      if (n < size) Bad("cell record too short at offset " + std::to_string(r.offset));
    };
    switch (r.id) {
      case id::kNumber:
        need(14);
        Add(U16(d), U16(d + 2), U16(d + 4), CellKind::Number, F64(d + 6));
        break;
      case id::kRk:
        need(10);
        Add(U16(d), U16(d + 2), U16(d + 4), CellKind::Number, biff::RkValue(U32(d + 6)));
        break;
      case id::kMulRk: {
        need(12);
        const std::size_t count = (n - 6) / 6;
        const std::uint16_t first = U16(d + 2);
        if ((n - 6) % 6 != 0 || U16(d + n - 2) + 1u != first + count)
          Bad("MULRK columns do not match its length");
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint8_t* e = d + 4 + 6 * i;
          Add(U16(d), static_cast<std::uint16_t>(first + i), U16(e), CellKind::Number,
              biff::RkValue(U32(e + 2)));
        }
        break;
      }
      case id::kLabelSst: {
        need(10);
        const std::uint32_t index = U32(d + 6);
        if (index >= g_.sst.size()) Bad("LABELSST refers past the shared strings");
        AddText(U16(d), U16(d + 2), U16(d + 4), g_.sst[index]);
        break;
      }
      case id::kLabel:
      case id::kRString: {
        need(8);
        if (!biff::ReadUnicodeString(r.data, 6, 2, scratch_)) Bad("cell string longer than its record");
        if (U16(d + 2) < biff::kColumnLimit) AddText(U16(d), U16(d + 2), U16(d + 4), store_.Add(scratch_));
        break;
      }
      case id::kBoolErr:
        need(8);
        Add(U16(d), U16(d + 2), U16(d + 4), d[7] ? CellKind::Error : CellKind::Boolean, d[6]);
        break;
      case id::kFormula: {
        need(14);
        const std::uint16_t row = U16(d), col = U16(d + 2), xf = U16(d + 4);
        if (col >= biff::kColumnLimit) break;
        std::size_t at;
        if (U16(d + 12) != 0xFFFF) {
          at = Add(row, col, xf, CellKind::Number, F64(d + 6));
        } else if (d[6] == 0 || d[6] == 3) {
          // 0: the text follows in a STRING record; 3: an empty string.
          at = AddText(row, col, xf, {});
          if (d[6] == 0) pending_string_ = at;
        } else if (d[6] == 1 || d[6] == 2) {
          at = Add(row, col, xf, d[6] == 1 ? CellKind::Boolean : CellKind::Error, d[8]);
        } else {
          break;
        }
        cells_[at].is_formula = true;
        break;
      }
      default:
        break;  // BLANK, MULBLANK and every non-cell record
    }
  }

  std::size_t StringResult(const Record& r) {
    const std::size_t pos = CollectSegments(stream_, r, segs_);
    if (pending_string_ == kNone) return pos;
    SegmentReader sr(segs_);
    std::uint16_t cch = 0;
    std::uint8_t flags = 0;
    if (!sr.U16(cch)) Bad("STRING record too short");
    scratch_.clear();
    if (cch > 0) {
      if (!sr.Byte(flags)) Bad("STRING record too short");
      if ((flags & 0x08) && !sr.Skip(2)) Bad("STRING record too short");
      if ((flags & 0x04) && !sr.Skip(4)) Bad("STRING record too short");
      if (!sr.Chars(cch, flags & 0x01, scratch_)) Bad("STRING longer than its records");
    }
    CountText(scratch_.size());
    cells_[pending_string_].set_text(store_.Add(scratch_));
    pending_string_ = kNone;
    return pos;
  }

  void Finish() {
    if (!unsorted_) return;
    // Each cell is in once already: only the order is left to make.
    std::sort(cells_.begin(), cells_.end(),
              [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    slots_ = {};
  }

  std::span<const std::uint8_t> stream_;
  const Globals& g_;
  decltype(Sheet::cells)& cells_;
  TextStore& store_;
  std::size_t& text_total_;
  std::string scratch_;
  std::vector<std::span<const std::uint8_t>> segs_;
  std::size_t pending_string_ = kNone;
  bool unsorted_ = false;
  std::unordered_map<std::uint32_t, std::size_t> slots_;  // once unsorted: each cell's slot by position
};

}  // namespace

WorkbookModel ReadWorkbookStream(std::span<const std::uint8_t> stream) {
  Globals g = ReadGlobals(stream);
  WorkbookModel model;
  model.date1904 = g.date1904;
  model.sheets.reserve(g.sheets.size());
  for (auto& s : g.sheets) {
    biff::CheckSheetPosition(stream, s.offset);
    Sheet& sheet = model.sheets.emplace_back();
    sheet.name = std::move(s.name);
    sheet.bof_offset = s.offset;
    sheet.is_worksheet = s.type == 0;
  }
  // Worksheets in stream order; their substreams may not overlap each other or the globals, so
  // that no byte is read twice, however many sheets a file claims.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < model.sheets.size(); ++i) {
    if (model.sheets[i].is_worksheet) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return model.sheets[a].bof_offset < model.sheets[b].bof_offset;
  });
  std::size_t end = g.end;
  std::size_t text_total = g.sst_bytes;
  for (const std::size_t i : order) {
    Sheet& sheet = model.sheets[i];
    if (sheet.bof_offset < end) Bad("sheet \"" + sheet.name + "\" overlaps another part of the stream");
    end = SheetReader(stream, g, sheet, text_total).Read(sheet.bof_offset);
  }
  return model;
}

}  // namespace velumin::xls
