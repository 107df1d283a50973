// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/writer/xls_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/unicode.h"
#include "workbook/biff/biff_format.h"
#include "workbook/bytes/little_endian.h"
#include "workbook/cfb/compound_file.h"

namespace velumin::xls {
namespace {

using namespace biff::id;
using biff::kMaxRecordData;

// These are the limits of the BIFF8 grid and of one cell text in UTF-16 units; MakePlan and
// TextUnits refuse anything beyond them.
constexpr std::size_t kMaxRows = 65536;
constexpr std::size_t kMaxColumns = 256;
constexpr std::size_t kMaxTextUnits = 32767;
constexpr std::uint16_t kCellXf = 15;  // the one cell XF, after the 15 style XFs Excel writes first
// A ROW record is 4 header bytes plus 16 data bytes, the eight U16 fields that Sheet writes; the
// DBCELL offsets start from its end.
constexpr std::size_t kRowRecordSize = 4 + 16;

// Every refusal of caller input is thrown from here as std::invalid_argument, while a record that
// overflows inside Out throws std::logic_error.
[[noreturn]] void Refuse(const std::string& why) { throw std::invalid_argument(why); }

// A growable byte buffer written little-endian, whose records are opened by Begin and closed by
// End. The offset Begin returns is what End, Room and the Patch calls need, so a caller holds it
// until the record is closed.
class Out {
 public:
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void F64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    U32(static_cast<std::uint32_t>(bits)), U32(static_cast<std::uint32_t>(bits >> 32));
  }
  // Writes the units [from, from + count) as two bytes each when wide, else only the low byte,
  // which keeps every unit only when IsWide found none above 0xFF.
  void Units(const std::u16string& s, std::size_t from, std::size_t count, bool wide) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (wide) {
        U16(s[i]);
      } else {
        U8(static_cast<std::uint8_t>(s[i]));
      }
    }
  }
  void PatchU16(std::size_t at, std::uint16_t v) { le::PutU16(bytes_.data() + at, v); }
  void PatchU32(std::size_t at, std::uint32_t v) { le::PutU32(bytes_.data() + at, v); }

  // A record is opened, filled and closed; closing writes its length.
  std::size_t Begin(std::uint16_t id) {
    const std::size_t at = size();
    U16(id), U16(0);
    return at;
  }
  void End(std::size_t at) {
    const std::size_t len = size() - at - 4;
    if (len > kMaxRecordData) throw std::logic_error("BIFF record overflow");
    PatchU16(at + 2, static_cast<std::uint16_t>(len));
  }
  // Gives the data bytes still free in the record opened at `at`. Sst and inline labels use it to
  // split or refuse before End would throw.
  std::size_t Room(std::size_t at) const { return kMaxRecordData - (size() - at - 4); }

  void Simple(std::uint16_t id, std::uint16_t value) {
    const auto at = Begin(id);
    U16(value);
    End(at);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A string is written compressed, one byte per unit, unless some unit exceeds 0xFF.
bool IsWide(const std::u16string& s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; });
}

// XLUnicodeString (2-byte count) or ShortXLUnicodeString (1-byte count): count, flags, characters.
void UnicodeString(Out& out, const std::u16string& s, bool short_count) {
  const bool wide = IsWide(s);
  if (short_count) {
    out.U8(static_cast<std::uint8_t>(s.size()));
  } else {
    out.U16(static_cast<std::uint16_t>(s.size()));
  }
  out.U8(wide ? 1 : 0);
  out.Units(s, 0, s.size(), wide);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

std::u16string Ascii(std::string_view s) { return {s.begin(), s.end()}; }

// Each cell text is converted once, during planning, so the writing steps after it meet no length
// or encoding failure.
std::u16string TextUnits(const std::string& utf8) {
  auto units = CheckedUtf8ToUtf16(utf8);
  if (!units) Refuse("a text is not valid UTF-8");
  if (units->size() > kMaxTextUnits) Refuse("a text is longer than 32767 characters");
  return std::move(*units);
}

// The RK value that reproduces `v` bit for bit, in the order Excel prefers: integer, double, and the
// same two divided by 100.
std::optional<std::uint32_t> EncodeRk(double v) {
  // A candidate is accepted only if biff::RkValue turns it back into exactly the bits of v, so no
  // candidate loses precision.
  const auto exact = [v](std::uint32_t rk) -> std::optional<std::uint32_t> {
    if (std::bit_cast<std::uint64_t>(biff::RkValue(rk)) == std::bit_cast<std::uint64_t>(v)) return rk;
    return std::nullopt;
  };
  // Integers in the 30-bit signed range go in the upper bits with flag 2; for example 3.0 becomes
  // (3 << 2) | 2 = 14.
  const auto as_int = [](double d) -> std::optional<std::uint32_t> {
    if (d != std::floor(d) || d < -(1 << 29) || d >= (1 << 29)) return std::nullopt;
    return (static_cast<std::uint32_t>(static_cast<std::int32_t>(d)) << 2) | 2u;
  };
  // Keeps the top 32 bits of the double with the two flag bits cleared; exact() rejects the result
  // unless the bits dropped here made no difference.
  const auto as_double = [](double d) {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(d) >> 32) & ~3u;
  };

  if (auto rk = as_int(v)) {
    if (auto ok = exact(*rk)) return ok;
  }
  if (auto ok = exact(as_double(v))) return ok;
  // The last two candidates set flag 1, so the stored value is 100 times v.
  const double hundred = v * 100;
  if (auto rk = as_int(hundred)) {
    if (auto ok = exact(*rk | 1u)) return ok;
  }
  if (auto ok = exact(as_double(hundred) | 1u)) return ok;
  return std::nullopt;
}

// Runs before anything is written, because Globals later dereferences each name's conversion
// without a check.
void CheckSheetNames(const std::vector<WriterSheet>& sheets) {
  if (sheets.empty()) Refuse("a workbook needs at least one sheet");
  if (sheets.size() > 4000) Refuse("too many sheets");
  std::vector<std::u16string> folded;
  for (const auto& sheet : sheets) {
    const auto units = CheckedUtf8ToUtf16(sheet.name);
    if (!units) Refuse("a sheet name is not valid UTF-8");
    if (units->empty() || units->size() > 31)
      Refuse("a sheet name must have 1 to 31 characters: " + sheet.name);
    if (units->find_first_of(u":\\/?*[]") != std::u16string::npos)
      Refuse("a sheet name must not hold : \\ / ? * [ ]: " + sheet.name);
    if (units->front() == u'\'' || units->back() == u'\'')
      Refuse("a sheet name must not start or end with ': " + sheet.name);
    // Only ASCII letters are folded, so "Data" and "data" collide, but non-ASCII case pairs do
    // not.
    std::u16string lower = *units;
    for (auto& c : lower) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    if (std::find(folded.begin(), folded.end(), lower) != folded.end())
      Refuse("two sheets are named " + sheet.name);
    folded.push_back(std::move(lower));
  }
}

// A sheet's cells, checked, with texts turned into UTF-16 once.
struct Cell {
  std::uint16_t col;
  bool is_text;
  double number;
  std::uint32_t text;  // index into Plan::texts
};
struct Row {
  std::uint16_t index;
  std::vector<Cell> cells;  // in column order, never empty
};
struct SheetPlan {
  std::vector<Row> rows;  // rows holding at least one cell, in order
  std::uint16_t first_col = 0, last_col_plus1 = 0;
};
struct Plan {
  std::vector<SheetPlan> sheets;
  std::vector<std::u16string> texts;  // with shared strings: the SST in order; else every text cell
  // Counts every text cell, repeats included; the SST writes it as the total count, while
  // texts.size() is the unique count.
  std::uint32_t text_cells = 0;
};

// Walks every row and column once, drops empty cells and empty rows, and gives each text cell an
// index into texts. With shared strings, the first time a text appears fixes its index.
Plan MakePlan(const std::vector<WriterSheet>& sheets, bool shared) {
  Plan plan;
  // The keys are views into the caller's sheets, which stay alive for the whole of MakePlan.
  std::unordered_map<std::string_view, std::uint32_t> seen;
  for (const auto& sheet : sheets) {
    SheetPlan sp;
    std::uint16_t min_col = 0xFFFF, max_col = 0;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      Row row;
      const auto& cells = sheet.rows[r];
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (std::holds_alternative<std::monostate>(cells[c])) continue;
        // The limits are checked only for non-empty cells, so empty cells past row 65536 or column
        // 256 are allowed.
        if (r >= kMaxRows) Refuse("a sheet holds at most 65536 rows");
        if (c >= kMaxColumns) Refuse("a sheet holds at most 256 columns");
        Cell cell{static_cast<std::uint16_t>(c), false, 0, 0};
        if (const double* n = std::get_if<double>(&cells[c])) {
          if (!std::isfinite(*n)) Refuse("a number cell must be finite");
          cell.number = *n;
        } else {
          const auto& text = std::get<std::string>(cells[c]);
          cell.is_text = true;
          ++plan.text_cells;
          const auto next = static_cast<std::uint32_t>(plan.texts.size());
          if (shared) {
            // The SST holds each distinct text once.
            auto [it, fresh] = seen.try_emplace(text, next);
            cell.text = it->second;
            if (fresh) plan.texts.push_back(TextUnits(text));
          } else {
            cell.text = next;
            plan.texts.push_back(TextUnits(text));
          }
        }
        row.cells.push_back(cell);
      }
      // A row of only empty cells gets no ROW record and leaves the column bounds unchanged.
      if (row.cells.empty()) continue;
      row.index = static_cast<std::uint16_t>(r);
      min_col = std::min(min_col, row.cells.front().col);
      max_col = std::max(max_col, row.cells.back().col);
      sp.rows.push_back(std::move(row));
    }
    // A sheet with no cells keeps first_col and last_col_plus1 at 0, which its DIMENSIONS record
    // then carries.
    if (!sp.rows.empty()) sp.first_col = min_col, sp.last_col_plus1 = static_cast<std::uint16_t>(max_col + 1);
    plan.sheets.push_back(std::move(sp));
  }
  return plan;
}

// The callers pass kind 0x0005 for the globals substream and 0x0010 for each worksheet.
void Bof(Out& out, std::uint16_t kind) {
  const auto at = out.Begin(kBof);
  out.U16(0x0600), out.U16(kind), out.U16(0x0DBB), out.U16(0x07CC), out.U32(0), out.U32(0x0006);
  out.End(at);
}

void Eof(Out& out) { out.End(out.Begin(kEof)); }

void Font(Out& out, std::uint16_t twips, std::uint16_t weight) {
  const auto at = out.Begin(kFont);
  out.U16(twips), out.U16(0), out.U16(0x7FFF), out.U16(weight), out.U16(0);
  out.U8(0), out.U8(2), out.U8(134), out.U8(0);  // underline, family, GB2312 charset, reserved
  UnicodeString(out, u"宋体", true);
  out.End(at);
}

void Format(Out& out, std::uint16_t id, std::string_view code) {
  const auto at = out.Begin(kFormat);
  out.U16(id);
  UnicodeString(out, Ascii(code), false);
  out.End(at);
}

void Xf(Out& out, std::uint16_t font, std::uint16_t format, bool style, std::uint8_t used) {
  const auto at = out.Begin(kXf);
  out.U16(font), out.U16(format);
  out.U16(style ? 0xFFF5 : 0x0001);  // style: locked, parent 0xFFF; cell: locked, parent style 0
  out.U8(0x20), out.U8(0), out.U8(0), out.U8(used);
  out.U32(0), out.U32(0), out.U16(0x20C0);  // no borders or fill; default colours
  out.End(at);
}

void Style(Out& out, std::uint16_t xf, std::uint8_t builtin) {
  const auto at = out.Begin(kStyle);
  out.U16(static_cast<std::uint16_t>(0x8000 | xf)), out.U8(builtin), out.U8(0xFF);
  out.End(at);
}

// position is the absolute stream offset of a string's count field; in_record is that field's
// offset from the start of its record, header included.
struct ExtSstEntry {
  std::uint32_t position;
  std::uint16_t in_record;
};

// SST with CONTINUE records. A string's count and flags never straddle a record; its characters may,
// and then the next CONTINUE starts with the flags byte again.
std::vector<ExtSstEntry> Sst(Out& out, const Plan& plan, std::uint16_t bucket) {
  std::vector<ExtSstEntry> ext;
  std::size_t at = out.Begin(kSst);
  out.U32(plan.text_cells), out.U32(static_cast<std::uint32_t>(plan.texts.size()));
  for (std::size_t i = 0; i < plan.texts.size(); ++i) {
    const auto& s = plan.texts[i];
    const bool wide = IsWide(s);
    const std::size_t unit = wide ? 2 : 1;
    // Room for the header and the first character, both halves of it when it is a surrogate pair.
    const std::size_t first = s.empty() ? 0 : (IsHighSurrogate(s[0]) && s.size() > 1 ? 2 : 1);
    // A CONTINUE is started when the 3-byte header plus the first character won't fit; for
    // example, a wide string that opens with a surrogate pair needs 3 + 2 * 2 = 7 bytes.
    if (out.Room(at) < 3 + first * unit) {
      out.End(at);
      at = out.Begin(kContinue);
    }
    // Every bucket-th string gets an EXTSST entry, taken after any record switch so that it points
    // where the string really starts.
    if (i % bucket == 0)
      ext.push_back({static_cast<std::uint32_t>(out.size()), static_cast<std::uint16_t>(out.size() - at)});
    out.U16(static_cast<std::uint16_t>(s.size())), out.U8(wide ? 1 : 0);
    std::size_t done = 0;
    while (done < s.size()) {
      std::size_t n = std::min(s.size() - done, out.Room(at) / unit);
      // If the last unit that fits is a high surrogate with more text after it, that unit waits
      // for the next record.
      if (n > 0 && done + n < s.size() && IsHighSurrogate(s[done + n - 1])) --n;  // keep pairs whole
      // With no room left, a CONTINUE begins with the flags byte repeated, and the loop tries
      // again.
      if (n == 0) {
        out.End(at);
        at = out.Begin(kContinue);
        out.U8(wide ? 1 : 0);
        continue;
      }
      out.Units(s, done, n, wide);
      done += n;
    }
  }
  out.End(at);
  return ext;
}

// Writes the globals substream; for each sheet in order, sheet_pos_fields receives the offset of
// its BOUNDSHEET position field, which WriteWorkbookStream patches.
void Globals(Out& out, const std::vector<WriterSheet>& sheets, const Plan& plan, const WriterOptions& options,
             std::vector<std::size_t>& sheet_pos_fields) {
  Bof(out, 0x0005);
  out.Simple(kInterfaceHdr, 1200);
  out.Simple(kMms, 0);
  out.End(out.Begin(kInterfaceEnd));
  {
    const auto at = out.Begin(kWriteAccess);
    UnicodeString(out, u"Velumin", false);
    while (out.size() - at - 4 < 112) out.U8(' ');
    out.End(at);
  }
  out.Simple(kCodePage, 1200);
  out.Simple(kDsf, 0);
  {
    const auto at = out.Begin(kTabId);
    // One tab id per sheet, numbered from 1.
    for (std::size_t i = 0; i < sheets.size(); ++i) out.U16(static_cast<std::uint16_t>(i + 1));
    out.End(at);
  }
  out.Simple(kFnGroupCount, 14);
  out.Simple(kWindowProtect, 0);
  out.Simple(kProtect, 0);
  out.Simple(kPassword, 0);
  out.Simple(kProt4Rev, 0);
  out.Simple(kProt4RevPass, 0);
  {
    const auto at = out.Begin(kWindow1);
    out.U16(0x0168), out.U16(0x00B4), out.U16(0x3840), out.U16(0x2350);
    out.U16(0x0038), out.U16(0), out.U16(0), out.U16(1), out.U16(0x0258);
    out.End(at);
  }
  out.Simple(kBackup, 0);
  out.Simple(kHideObj, 0);
  out.Simple(kDateMode, 0);
  out.Simple(kPrecision, 1);
  out.Simple(kRefreshAll, 0);
  out.Simple(kBookBool, 0);

  // Font index 4 does not exist in BIFF: the fifth FONT record is font 5.
  for (int i = 0; i < 4; ++i) Font(out, 240, 400);
  Font(out, 180, 400);

  Format(out, 5, R"("$"#,##0_);\("$"#,##0\))");
  Format(out, 6, R"("$"#,##0_);[Red]\("$"#,##0\))");
  Format(out, 7, R"("$"#,##0.00_);\("$"#,##0.00\))");
  Format(out, 8, R"("$"#,##0.00_);[Red]\("$"#,##0.00\))");
  Format(out, 42, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))");
  Format(out, 41, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))");
  Format(out, 44, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))");
  Format(out, 43, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))");

  // The 21 XFs of a new Excel workbook: 20 style XFs around the one cell XF (15). Normal, 14 outline
  // styles, the cell XF,
  // then Comma, Comma [0], Currency, Currency [0], Percent.
  Xf(out, 0, 0, true, 0x00);
  for (std::uint16_t font : {1, 1, 2, 2}) Xf(out, font, 0, true, 0xF4);
  for (int i = 0; i < 10; ++i) Xf(out, 0, 0, true, 0xF4);
  // This is the 16th XF, index 15, which kCellXf and every ROW and cell record refer to.
  Xf(out, 0, 0, false, 0x00);
  for (std::uint16_t format : {0x2B, 0x29, 0x2C, 0x2A, 0x09}) Xf(out, 1, format, true, 0xF8);

  // Style sets bit 15 on each XF index by ORing it with 0x8000.
  Style(out, 16, 3);
  Style(out, 17, 6);
  Style(out, 18, 4);
  Style(out, 19, 7);
  Style(out, 0, 0);
  Style(out, 20, 5);
  out.Simple(kUsesElfs, 1);

  for (const auto& sheet : sheets) {
    const auto at = out.Begin(kBoundSheet);
    sheet_pos_fields.push_back(out.size());
    out.U32(0);            // the sheet's BOF position, filled in once the sheet is written
    out.U8(0), out.U8(0);  // visible worksheet
    // No check is needed here, since CheckSheetNames already refused any name that fails to
    // convert.
    UnicodeString(out, *CheckedUtf8ToUtf16(sheet.name), true);
    out.End(at);
  }
  {
    const auto at = out.Begin(kCountry);
    out.U16(1), out.U16(86);
    out.End(at);
  }

  if (options.shared_strings) {
    // At most 128 buckets, at least 8 strings in each, as Excel sizes them.
    const auto bucket = static_cast<std::uint16_t>(std::max<std::size_t>(8, plan.texts.size() / 128 + 1));
    const auto ext = Sst(out, plan, bucket);
    const auto at = out.Begin(kExtSst);
    out.U16(bucket);
    // Each entry is 8 bytes: the stream offset, the offset within its record, and a reserved zero.
    for (const auto& e : ext) out.U32(e.position), out.U16(e.in_record), out.U16(0);
    out.End(at);
  }
  Eof(out);
}

// Writes one worksheet substream. INDEX is written first with zero placeholders and patched at the
// end, once the stream offsets of DEFCOLWIDTH and of each DBCELL are known.
void Sheet(Out& out, const SheetPlan& sheet, const Plan& plan, const WriterOptions& options, bool first) {
  Bof(out, 0x0010);

  const bool has_rows = !sheet.rows.empty();
  const std::uint32_t rw_mic = has_rows ? sheet.rows.front().index : 0;
  // rw_mac is one past the last used row; both values stay 0 for a sheet without cells, which then
  // has no blocks.
  const std::uint32_t rw_mac = has_rows ? sheet.rows.back().index + 1u : 0;
  // Row blocks are the 32-row bands rw / 32 from the first used row to the last; a band with no
  // rows still gets its (empty) DBCELL so that INDEX holds one entry per band.
  const std::size_t first_block = rw_mic / 32;
  // For example, rows 5 and 70 give first_block 0 and blocks 70 / 32 - 0 + 1 = 3, and band 1 gets
  // an empty DBCELL.
  const std::size_t blocks = has_rows ? (rw_mac - 1) / 32 - first_block + 1 : 0;

  std::size_t index_at = 0;
  if (options.index_records) {
    index_at = out.Begin(kIndex);
    out.U32(0), out.U32(rw_mic), out.U32(rw_mac), out.U32(0);
    for (std::size_t i = 0; i < blocks; ++i) out.U32(0);
    out.End(index_at);
  }
  out.Simple(kCalcMode, 1);
  out.Simple(kCalcCount, 100);
  out.Simple(kRefMode, 1);
  out.Simple(kIteration, 0);
  {
    const auto at = out.Begin(kDelta);
    out.F64(0.001);
    out.End(at);
  }
  out.Simple(kSaveRecalc, 1);
  out.Simple(kPrintHeaders, 0);
  out.Simple(kPrintGridlines, 0);
  out.Simple(kGridSet, 1);
  {
    const auto at = out.Begin(kGuts);
    out.U32(0), out.U32(0);
    out.End(at);
  }
  {
    const auto at = out.Begin(kDefaultRowHeight);
    out.U16(0), out.U16(0x00FF);
    out.End(at);
  }
  out.Simple(kWsBool, 0x04C1);
  // Its stream offset is written into INDEX at the end.
  const std::size_t defcolwidth_at = out.size();
  out.Simple(kDefColWidth, 8);
  {
    const auto at = out.Begin(kDimensions);
    out.U32(rw_mic), out.U32(rw_mac), out.U16(sheet.first_col), out.U16(sheet.last_col_plus1), out.U16(0);
    out.End(at);
  }

  std::vector<std::size_t> dbcells;
  std::size_t next = 0;
  for (std::size_t b = first_block; b < first_block + blocks; ++b) {
    std::size_t end = next;
    while (end < sheet.rows.size() && sheet.rows[end].index / 32 == b) ++end;

    // All ROW records of a band come before any of its cells.
    const std::size_t rows_at = out.size();
    for (std::size_t r = next; r < end; ++r) {
      const Row& row = sheet.rows[r];
      const auto at = out.Begin(kRow);
      out.U16(row.index), out.U16(row.cells.front().col), out.U16(row.cells.back().col + 1u);
      out.U16(0x00FF), out.U16(0), out.U16(0), out.U16(0x0100), out.U16(kCellXf);
      out.End(at);
    }
    std::vector<std::size_t> first_cells;
    for (std::size_t r = next; r < end; ++r) {
      const Row& row = sheet.rows[r];
      first_cells.push_back(out.size());
      for (const Cell& cell : row.cells) {
        std::size_t at;
        std::optional<std::uint32_t> rk;
        if (!cell.is_text) rk = EncodeRk(cell.number);
        // A number that round-trips as RK takes the shorter RK record; any other takes NUMBER with
        // the full double.
        at = out.Begin(cell.is_text ? (options.shared_strings ? kLabelSst : kLabel) : rk ? kRk : kNumber);
        out.U16(row.index), out.U16(cell.col), out.U16(kCellXf);
        if (!cell.is_text) {
          if (rk) {
            out.U32(*rk);
          } else {
            out.F64(cell.number);
          }
        } else if (options.shared_strings) {
          out.U32(cell.text);
        } else {
          const auto& s = plan.texts[cell.text];
          // An inline label is not split across CONTINUE records, so a text too large for the room
          // left is refused.
          if (3 + s.size() * (IsWide(s) ? 2 : 1) > out.Room(at))
            Refuse("an inline text cell is too long for one record; use shared strings");
          UnicodeString(out, s, false);
        }
        out.End(at);
      }
    }
    if (options.index_records) {
      dbcells.push_back(out.size());
      const auto at = out.Begin(kDbCell);
      // The first field is the distance back from this DBCELL to the band's first ROW, or 0 for an
      // empty band.
      out.U32(end > next ? static_cast<std::uint32_t>(at - rows_at) : 0);
      std::size_t from = rows_at + kRowRecordSize;  // the first offset counts from the end of the first ROW
      // Then one U16 per row follows: the first measured from the end of the first ROW to that
      // row's first cell, the rest between consecutive rows' first cells. For example, three rows
      // put the first cells at rows_at + 60, which gives an offset of 40.
      for (std::size_t pos : first_cells) {
        if (pos - from > 0xFFFF) Refuse("a row's cells are too large for its DBCELL offset");
        out.U16(static_cast<std::uint16_t>(pos - from));
        from = pos;
      }
      out.End(at);
    }
    next = end;
  }

  {
    const auto at = out.Begin(kWindow2);
    // Only the first sheet's WINDOW2 flags carry the extra bits 0x0600.
    out.U16(first ? 0x06B6 : 0x00B6), out.U16(0), out.U16(0), out.U16(0x0040), out.U16(0);
    out.U16(0), out.U16(0), out.U32(0);
    out.End(at);
  }
  Eof(out);

  if (options.index_records) {
    // After the 4-byte header, INDEX's fourth U32 follows reserved, rwMic and rwMac and takes
    // DEFCOLWIDTH's offset; the DBCELL offsets follow from data byte 16.
    out.PatchU32(index_at + 4 + 12, static_cast<std::uint32_t>(defcolwidth_at));
    for (std::size_t i = 0; i < dbcells.size(); ++i)
      out.PatchU32(index_at + 4 + 16 + 4 * i, static_cast<std::uint32_t>(dbcells[i]));
  }
}

}  // namespace

// Validates the names, then plans every cell, which checks all texts and numbers, so every refusal
// comes before any byte is written. It then writes the globals and each sheet in turn.
std::vector<std::uint8_t> WriteWorkbookStream(const std::vector<WriterSheet>& sheets,
                                              const WriterOptions& options) {
  CheckSheetNames(sheets);
  const Plan plan = MakePlan(sheets, options.shared_strings);

  Out out;
  std::vector<std::size_t> sheet_pos_fields;
  Globals(out, sheets, plan, options, sheet_pos_fields);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // Points the sheet's BOUNDSHEET at the offset where its BOF is about to be written.
    out.PatchU32(sheet_pos_fields[i], static_cast<std::uint32_t>(out.size()));
    Sheet(out, plan.sheets[i], plan, options, i == 0);
  }
  // Refuses a stream whose size does not fit the 32-bit offsets used for positions.
  if (out.size() > 0xFFFFFFFFu) Refuse("the workbook is too large");
  return std::move(out.bytes());
}

// The stream is built in full before the compound file is made, so a refusal produces no output.
std::vector<std::uint8_t> WriteXls(const std::vector<WriterSheet>& sheets, const WriterOptions& options) {
  return CompoundFile::Build({{"Workbook", WriteWorkbookStream(sheets, options)}});
}

}  // namespace velumin::xls
