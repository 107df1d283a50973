// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/patch_check.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "workbook/biff/biff_format.h"
#include "workbook/biff/biff_reader.h"

namespace velumin::xls {
namespace {

using biff::F64;
using biff::Record;
using biff::U16;
using biff::U32;
namespace id = biff::id;
using Bytes = std::span<const std::uint8_t>;

// ---- the full comparison ------------------------------------------------------------------------

bool SameCell(const Cell& a, const Cell& b) {
  return a.row == b.row && a.col == b.col && a.kind == b.kind &&
         std::memcmp(&a.number, &b.number, sizeof a.number) == 0 && a.text() == b.text() && a.xf == b.xf &&
         a.is_date == b.is_date && a.is_formula == b.is_formula;
}

// The patched sheet must hold exactly the old cells with the edits applied (sorted, one per cell),
// every other sheet exactly its old cells.
void CompareInFull(Bytes before_stream, Bytes after_stream, std::size_t sheet_index,
                   const std::vector<CellEdit>& edits) {
  const WorkbookModel before = ReadWorkbookStream(before_stream);
  const WorkbookModel after = ReadWorkbookStream(after_stream);
  auto fail = [](const std::string& what) {
    throw XlsError(XlsErrorCode::Unsupported, "patch check failed: " + what);
  };
  if (before.sheets.size() != after.sheets.size() || before.date1904 != after.date1904)
    fail("sheet list changed");
  for (std::size_t k = 0; k < before.sheets.size(); ++k) {
    const Sheet& a = before.sheets[k];
    const Sheet& b = after.sheets[k];
    if (a.name != b.name || a.is_worksheet != b.is_worksheet) fail("sheet list changed");
    if (k != sheet_index) {
      if (a.cells.size() != b.cells.size() ||
          !std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), SameCell)) {
        fail("another sheet changed");
      }
      continue;
    }
    std::size_t i = 0, j = 0, e = 0;
    auto key = [](const auto& c) { return (static_cast<std::uint32_t>(c.row) << 16) | c.col; };
    while (i < a.cells.size() || j < b.cells.size() || e < edits.size()) {
      std::uint32_t next = 0xFFFFFFFF;
      if (i < a.cells.size()) next = std::min(next, key(a.cells[i]));
      if (j < b.cells.size()) next = std::min(next, key(b.cells[j]));
      if (e < edits.size()) next = std::min(next, key(edits[e]));
      const Cell* old_cell = i < a.cells.size() && key(a.cells[i]) == next ? &a.cells[i++] : nullptr;
      const Cell* new_cell = j < b.cells.size() && key(b.cells[j]) == next ? &b.cells[j++] : nullptr;
      const CellEdit* edit = e < edits.size() && key(edits[e]) == next ? &edits[e++] : nullptr;
      if (!edit) {
        if (!old_cell || !new_cell || !SameCell(*old_cell, *new_cell)) fail("an unedited cell changed");
      } else if (edit->kind == CellEdit::Kind::Clear) {
        if (new_cell) fail("a cleared cell still holds a value");
      } else if (edit->kind == CellEdit::Kind::Text) {
        if (!new_cell || new_cell->kind != CellKind::Text || new_cell->text() != edit->text ||
            new_cell->is_formula) {
          fail("a text cell reads back wrong");
        }
      } else if (!new_cell || new_cell->kind != CellKind::Number || !(new_cell->number == edit->number) ||
                 new_cell->is_formula) {
        fail("a number cell reads back wrong");
      }
    }
  }
}

// ---- the proof from the copied ranges -------------------------------------------------------------

// Thrown inside the proof when it cannot decide.
struct Undecided {};

void Need(bool condition) {
  if (!condition) throw Undecided{};
}

bool SameBytes(Bytes a, std::size_t at_a, Bytes b, std::size_t at_b, std::size_t n) {
  if (at_a > a.size() || a.size() - at_a < n || at_b > b.size() || b.size() - at_b < n) return false;
  return n == 0 || std::memcmp(a.data() + at_a, b.data() + at_b, n) == 0;
}

// The record whose header starts at pos and ends by `limit`; its bytes added to `walked`.
Record RecordWithin(Bytes s, std::size_t pos, std::size_t limit, std::size_t& walked) {
  Need(pos <= limit && limit <= s.size() && limit - pos >= 4);
  Record r;
  r.id = U16(s.data() + pos);
  r.offset = pos;
  const std::size_t length = U16(s.data() + pos + 2);
  Need(limit - pos - 4 >= length);
  walked += 4 + length;
  r.data = s.subspan(pos + 4, length);
  return r;
}

// One value cell as the reader sees it, shared strings left as their index.
struct Value {
  enum Kind : std::uint8_t { Number, SharedText, InlineText, Boolean, Error };
  Kind kind = Number;
  std::uint16_t row = 0, col = 0, xf = 0;
  std::uint64_t bits = 0;  // Number: the double's bits; SharedText: the index; Boolean, Error: the value
  std::string text;        // InlineText, UTF-8
  bool operator==(const Value&) const = default;
};

std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

double FromBits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// The records that leave a formula's wait for its string as it is; every other record of the
// sheet's own level ends it.
bool KeepsWait(std::uint16_t record_id) {
  return record_id == id::kDimensions || record_id == id::kShrFmla || record_id == id::kArray ||
         record_id == id::kTable;
}

enum class Role { Bookkeeping, Dimensions, Blank, Value, Other };

// What a record is to the cell table between the copied ranges.
Role RoleOf(std::uint16_t record_id) {
  switch (record_id) {
    case id::kRow:
    case id::kDbCell:
    case id::kIndex:
      return Role::Bookkeeping;
    case id::kDimensions:
      return Role::Dimensions;
    case id::kBlank:
    case id::kMulBlank:
      return Role::Blank;
    case id::kNumber:
    case id::kRk:
    case id::kMulRk:
    case id::kLabelSst:
    case id::kLabel:
    case id::kRString:
    case id::kBoolErr:
      return Role::Value;
    default:
      return Role::Other;
  }
}

// Appends the values of a value-cell record with the reader's own checks (undecided where the
// reader would refuse the record); cells past the last column are skipped, as the reader does.
void DecodeValues(const Record& r, std::vector<Value>& out) {
  const std::uint8_t* d = r.data.data();
  const std::size_t n = r.data.size();
  auto add = [&](std::uint16_t col, std::uint16_t xf, Value::Kind kind, std::uint64_t bits) -> Value* {
    if (col >= biff::kColumnLimit) return nullptr;
    Value& v = out.emplace_back();
    v.kind = kind;
    v.row = U16(d);
    v.col = col;
    v.xf = xf;
    v.bits = bits;
    return &v;
  };
  switch (r.id) {
    case id::kNumber:
      Need(n >= 14);
      add(U16(d + 2), U16(d + 4), Value::Number, Bits(F64(d + 6)));
      break;
    case id::kRk:
      Need(n >= 10);
      add(U16(d + 2), U16(d + 4), Value::Number, Bits(biff::RkValue(U32(d + 6))));
      break;
    case id::kMulRk: {
      Need(n >= 12 && (n - 6) % 6 == 0);
      const std::size_t count = (n - 6) / 6;
      const std::uint16_t first = U16(d + 2);
      Need(U16(d + n - 2) + 1u == first + count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = d + 4 + 6 * i;
        add(static_cast<std::uint16_t>(first + i), U16(e), Value::Number, Bits(biff::RkValue(U32(e + 2))));
      }
      break;
    }
    case id::kLabelSst:
      // Whether the index is inside the shared strings is not known here: such a cell passes only
      // where it equals an old one.
      Need(n >= 10 && U16(d + 2) < biff::kColumnLimit);
      add(U16(d + 2), U16(d + 4), Value::SharedText, U32(d + 6));
      break;
    case id::kLabel:
    case id::kRString: {
      Need(n >= 8);
      std::string text;
      Need(biff::ReadUnicodeString(r.data, 6, 2, text));
      if (Value* v = add(U16(d + 2), U16(d + 4), Value::InlineText, 0)) v->text = std::move(text);
      break;
    }
    case id::kBoolErr:
      Need(n >= 8);
      add(U16(d + 2), U16(d + 4), d[7] ? Value::Error : Value::Boolean, d[6]);
      break;
    default:
      Need(false);
  }
}

class Proof {
 public:
  Proof(Bytes old_stream, Bytes new_stream, std::size_t sheet_index, std::span<const CellEdit> edits,
        std::span<const CopiedRange> copied)
      : old_(old_stream),
        new_(new_stream),
        sheet_index_(sheet_index),
        edits_(LastEditPerCell(edits)),
        copied_(copied),
        found_(edits_.size(), 0),
        edited_rows_(65536 / 64, 0) {
    for (const CellEdit& e : edits_) edited_rows_[e.row / 64] |= std::uint64_t{1} << (e.row % 64);
  }

  Proof(const Proof&) = delete;
  Proof& operator=(const Proof&) = delete;

  void Run() {
    Globals();
    const Sheet& target = sheets_[sheet_index_];
    start_ = target.old_pos;
    Need(target.type == 0 && target.new_pos == start_ && start_ >= globals_end_);
    TargetSheet();
    const std::int64_t delta = static_cast<std::int64_t>(new_end_) - static_cast<std::int64_t>(old_end_);
    for (std::size_t k = 0; k < sheets_.size(); ++k) {
      if (k == sheet_index_) continue;
      const Sheet& s = sheets_[k];
      if (s.old_pos < start_) {
        Need(s.new_pos == s.old_pos);
      } else {
        Need(s.old_pos >= old_end_ && s.new_pos == Shifted(s.old_pos, delta));
      }
    }
    Need(SameBytes(old_, globals_end_, new_, globals_end_, start_ - globals_end_));
    Tail(delta);
    // Where the reader looks for each sheet's BOF, whatever the sheet's type.
    for (const Sheet& s : sheets_) biff::CheckSheetPosition(new_, static_cast<std::uint32_t>(s.new_pos));
    for (std::size_t i = 0; i < edits_.size(); ++i) {
      Need(found_[i] == (edits_[i].kind == CellEdit::Kind::Clear ? 0u : 1u));
    }
  }

 private:
  struct Sheet {
    std::size_t field;  // offset of the BOUNDSHEET position field
    std::size_t old_pos, new_pos;
    std::uint8_t type;
  };

  // The globals: the same bytes apart from the sheet positions.
  void Globals() {
    biff::RecordBytesTally tally;
    const Record bof = RecordWithin(old_, 0, old_.size(), tally.n);
    Need(bof.id == id::kBof);
    std::size_t pos = bof.end();
    for (;;) {
      const Record r = RecordWithin(old_, pos, old_.size(), tally.n);
      pos = r.end();
      if (r.id == id::kBoundSheet) {
        Need(r.data.size() >= 8);
        sheets_.push_back({r.offset + 4, U32(r.data.data()), 0, r.data[5]});
      } else if (r.id == id::kEof) {
        break;
      }
    }
    globals_end_ = pos;
    Need(sheet_index_ < sheets_.size() && new_.size() >= globals_end_);
    std::size_t at = 0;
    for (Sheet& s : sheets_) {
      Need(SameBytes(old_, at, new_, at, s.field - at));
      s.new_pos = U32(new_.data() + s.field);
      at = s.field + 4;
    }
    Need(SameBytes(old_, at, new_, at, globals_end_ - at));
  }

  static std::size_t Shifted(std::size_t v, std::int64_t delta) {
    const std::int64_t moved = static_cast<std::int64_t>(v) + delta;
    Need(moved >= 0);
    return static_cast<std::size_t>(moved);
  }

  // After the target sheet: the same bytes, moved by delta, apart from the offsets in the later
  // sheets' INDEX records, each of which must have moved with what it points at.
  void Tail(std::int64_t delta) {
    Need(old_.size() - old_end_ == new_.size() - new_end_);
    // Each later sheet once, however often the sheet list names it.
    std::vector<std::size_t> later;
    for (const Sheet& s : sheets_) {
      if (s.old_pos >= old_end_) later.push_back(s.old_pos);
    }
    std::sort(later.begin(), later.end());
    later.erase(std::unique(later.begin(), later.end()), later.end());
    std::vector<std::size_t> fields;
    std::size_t reached = old_end_;
    biff::RecordBytesTally tally;
    for (const std::size_t position : later) {
      Need(position >= reached);  // one walk per byte, as the patch made it
      int depth = 0;
      for (std::size_t pos = position;;) {
        const Record r = RecordWithin(old_, pos, old_.size(), tally.n);
        pos = r.end();
        reached = pos;
        if (r.id == id::kBof) ++depth;
        if (r.id == id::kEof && --depth == 0) break;
        if (r.id != id::kIndex || depth != 1 || r.data.size() < 16) continue;
        fields.push_back(r.offset + 4 + 12);
        for (std::size_t k = 16; k + 4 <= r.data.size(); k += 4) fields.push_back(r.offset + 4 + k);
      }
    }
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    std::size_t at = old_end_;
    for (const std::size_t f : fields) {
      Need(f >= at);
      Need(SameBytes(old_, at, new_, Shifted(at, delta), f - at));
      const std::uint32_t v = U32(old_.data() + f);
      const std::size_t expected = v < old_end_ ? v : Shifted(v, delta);
      Need(expected <= 0xFFFFFFFFu && U32(new_.data() + Shifted(f, delta)) == expected);
      at = f + 4;
    }
    Need(SameBytes(old_, at, new_, Shifted(at, delta), old_.size() - at));
  }

  void TargetSheet() {
    std::size_t o = start_, n = start_;
    for (const CopiedRange& c : copied_) {
      Need(!done_ && c.size > 0 && c.from >= o && c.to >= n);
      const bool old_resets = Between(old_, o, c.from, false, old_values_);
      const bool new_resets = Between(new_, n, c.to, true, new_values_);
      Need(old_values_ == new_values_);
      const bool old_pending = !old_resets && pending_;
      const bool new_pending = !new_resets && pending_;
      Need(old_pending == new_pending);
      pending_ = old_pending;
      Need(SameBytes(old_, c.from, new_, c.to, c.size));
      Copied(c.from, c.from + c.size);
      o = c.from + c.size;
      n = c.to + c.size;
    }
    Need(done_);
    old_end_ = o;
    new_end_ = n;
  }

  bool EditedRow(std::uint16_t row) const { return (edited_rows_[row / 64] >> (row % 64)) & 1; }

  const CellEdit* EditAt(std::uint16_t row, std::uint16_t col, std::size_t* index) const {
    const auto it =
        std::lower_bound(edits_.begin(), edits_.end(), std::pair<std::uint16_t, std::uint16_t>(row, col),
                         [](const CellEdit& e, const std::pair<std::uint16_t, std::uint16_t>& key) {
                           return e.row != key.first ? e.row < key.first : e.col < key.second;
                         });
    if (it == edits_.end() || it->row != row || it->col != col) return nullptr;
    *index = static_cast<std::size_t>(it - edits_.begin());
    return &*it;
  }

  // A value the patched stream holds where an edit went.
  void Holds(std::size_t index, const Value& v) {
    const CellEdit& e = edits_[index];
    ++found_[index];
    switch (e.kind) {
      case CellEdit::Kind::Text:
        Need(v.kind == Value::InlineText && v.text == e.text);
        break;
      case CellEdit::Kind::Number:
        Need(v.kind == Value::Number && FromBits(v.bits) == e.number);
        break;
      case CellEdit::Kind::Clear:
        Need(false);
        break;
    }
  }

  // Records [from, to) of one side outside the copied ranges: only cell-table records at the
  // sheet's own level. Their values, edited cells set aside (and checked, on the new side), go to
  // `values`. Returns whether they end a formula's wait for its string, as any of them but
  // DIMENSIONS does in the reader.
  bool Between(Bytes s, std::size_t from, std::size_t to, bool is_new, std::vector<Value>& values) {
    values.clear();
    if (from == to) return false;
    Need(depth_ == 1);
    bool resets = false;
    biff::RecordBytesTally tally;
    for (std::size_t pos = from; pos < to;) {
      const Record r = RecordWithin(s, pos, to, tally.n);
      pos = r.end();
      switch (RoleOf(r.id)) {
        case Role::Dimensions:
          break;
        case Role::Bookkeeping:
        case Role::Blank:
          resets = true;
          break;
        case Role::Value: {
          resets = true;
          const std::size_t first = values.size();
          DecodeValues(r, values);
          std::size_t kept = first;
          for (std::size_t k = first; k < values.size(); ++k) {
            std::size_t index;
            if (EditAt(values[k].row, values[k].col, &index)) {
              if (is_new) Holds(index, values[k]);
              continue;
            }
            if (kept != k) values[kept] = std::move(values[k]);
            ++kept;
          }
          values.resize(kept);
          break;
        }
        case Role::Other:
          Need(false);
      }
    }
    return resets;
  }

  // Copied records [from, to), read the way the reader reads a sheet: nesting, a formula waiting
  // for its string, and the cells where edits went.
  void Copied(std::size_t from, std::size_t to) {
    Need(from <= to && to <= old_.size());
    biff::RecordBytesTally tally;
    const std::uint8_t* const s = old_.data();
    for (std::size_t pos = from; pos < to;) {
      // Most records are cells of rows no edit touches, at the sheet's own level: a run of them is
      // read from their headers alone, in a loop of its own, with the same outcome as below.
      if (depth_ == 1) {
        std::size_t at = pos;
        bool pending = pending_;
        while (to - at >= 4) {
          const std::uint16_t record = U16(s + at);
          const std::size_t length = U16(s + at + 2);
          if (to - at - 4 < length || record == id::kBof || record == id::kEof || record == id::kFormula ||
              (length >= 6 && EditedRow(U16(s + at + 4))))
            break;
          pending = pending && KeepsWait(record);
          at += 4 + length;
        }
        if (at != pos) {
          pending_ = pending;
          tally.n += at - pos;
          pos = at;
          continue;
        }
      }
      Need(!done_);
      const Record r = RecordWithin(old_, pos, to, tally.n);
      pos = r.end();
      if (depth_ == 0) {
        Need(r.offset == start_ && r.id == id::kBof);
        depth_ = 1;
        continue;
      }
      if (depth_ > 1) {
        if (r.id == id::kBof) ++depth_;
        if (r.id == id::kEof) --depth_;
        continue;
      }
      switch (r.id) {
        case id::kEof:
          depth_ = 0;
          done_ = true;
          Need(pos == to);
          continue;
        case id::kBof:
          depth_ = 2;
          continue;
        default:
          break;
      }
      if (KeepsWait(r.id)) continue;
      pending_ = false;
      if (r.id == id::kString) continue;
      if (r.data.size() < 6) continue;  // not a cell, or one the old stream could not hold either
      const std::uint8_t* d = r.data.data();
      if (!EditedRow(U16(d))) {
        if (r.id == id::kFormula)
          pending_ =
              r.data.size() >= 14 && U16(d + 2) < biff::kColumnLimit && U16(d + 12) == 0xFFFF && d[6] == 0;
        continue;
      }
      const Role role = RoleOf(r.id);
      std::size_t index;
      if (r.id == id::kFormula) {
        Need(!EditAt(U16(d), U16(d + 2), &index));
        pending_ =
            r.data.size() >= 14 && U16(d + 2) < biff::kColumnLimit && U16(d + 12) == 0xFFFF && d[6] == 0;
      } else if (role == Role::Value) {
        values_.clear();
        DecodeValues(r, values_);
        for (const Value& v : values_) {
          if (EditAt(v.row, v.col, &index)) Holds(index, v);
        }
      }
    }
  }

  Bytes old_, new_;
  std::size_t sheet_index_;
  std::vector<CellEdit> edits_;
  std::span<const CopiedRange> copied_;
  std::vector<unsigned> found_;
  std::vector<std::uint64_t> edited_rows_;
  std::vector<Sheet> sheets_;
  std::size_t globals_end_ = 0, start_ = 0, old_end_ = 0, new_end_ = 0;
  int depth_ = 0;         // 0 before the sheet's BOF and after its EOF, 1 in the sheet, more in a chart
  bool pending_ = false;  // the reader waits for a formula's string
  bool done_ = false;
  std::vector<Value> old_values_, new_values_, values_;
};

}  // namespace

std::vector<CellEdit> LastEditPerCell(std::span<const CellEdit> edits) {
  std::vector<CellEdit> list(edits.begin(), edits.end());
  std::stable_sort(list.begin(), list.end(), [](const CellEdit& a, const CellEdit& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  std::vector<CellEdit> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i + 1 < list.size() && list[i + 1].row == list[i].row && list[i + 1].col == list[i].col) continue;
    out.push_back(std::move(list[i]));
  }
  return out;
}

bool PatchProvenByCopies(std::span<const std::uint8_t> old_stream, std::span<const std::uint8_t> new_stream,
                         std::size_t sheet_index, std::span<const CellEdit> edits,
                         std::span<const CopiedRange> copied) {
  try {
    Proof(old_stream, new_stream, sheet_index, edits, copied).Run();
    return true;
  } catch (const Undecided&) {
    return false;
  } catch (const XlsError&) {
    return false;
  }
}

void VerifyPatchedStream(std::span<const std::uint8_t> old_stream, std::span<const std::uint8_t> new_stream,
                         std::size_t sheet_index, std::span<const CellEdit> edits,
                         std::span<const CopiedRange> copied) {
  if (PatchProvenByCopies(old_stream, new_stream, sheet_index, edits, copied)) return;
  VerifyPatchedStreamInFull(old_stream, new_stream, sheet_index, edits);
}

void VerifyPatchedStreamInFull(std::span<const std::uint8_t> old_stream,
                               std::span<const std::uint8_t> new_stream, std::size_t sheet_index,
                               std::span<const CellEdit> edits) {
  CompareInFull(old_stream, new_stream, sheet_index, LastEditPerCell(edits));
}

}  // namespace velumin::xls
