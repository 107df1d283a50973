// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/biff_patch.h"

#include <algorithm>
#include <cmath>

#include "workbook/biff/patch_check.h"
#include "workbook/biff/patch_stages.h"

namespace velumin::xls {
namespace {

using biff::PutU32;
using biff::Record;
using biff::RecordAt;
using biff::U32;
namespace id = biff::id;
using patch::Bad;
using patch::Refuse;

// Sorted by cell, the last edit of a cell wins; refuses what BIFF8 cannot hold.
std::vector<CellEdit> NormalizeEdits(std::span<const CellEdit> edits) {
  for (const CellEdit& e : edits) {
    if (e.col >= biff::kColumnLimit) Refuse("column past the last BIFF8 column");
    if (e.kind == CellEdit::Kind::Number && !std::isfinite(e.number))
      Refuse("a number cell cannot hold NaN or infinity");
  }
  return LastEditPerCell(edits);
}

}  // namespace

// Only the sheet's own substream is rebuilt. The globals come first in the stream and keep every
// byte apart from the BOUNDSHEET positions, so the SST does not move and EXTSST needs no change.
std::vector<std::uint8_t> PatchWorkbookStream(std::span<const std::uint8_t> stream, std::size_t sheet_index,
                                              std::span<const CellEdit> edits) {
  std::vector<CopiedRange> copied;
  return PatchWorkbookStream(stream, sheet_index, edits, copied);
}

std::vector<std::uint8_t> PatchWorkbookStream(std::span<const std::uint8_t> stream, std::size_t sheet_index,
                                              std::span<const CellEdit> edits,
                                              std::vector<CopiedRange>& copied) {
  const patch::GlobalsInfo g = patch::ScanGlobals(stream);
  if (sheet_index >= g.sheets.size()) throw XlsError(XlsErrorCode::NoSheet, "no such sheet");
  const patch::SheetPointer& target = g.sheets[sheet_index];
  if (target.type != 0) Refuse("only worksheets can be changed");
  const std::size_t start = target.position;
  if (start < g.end) Bad("sheet position inside the globals");
  const std::vector<CellEdit> list = NormalizeEdits(edits);

  patch::SheetSurvey survey = patch::SurveySheet(stream, start, list);
  const std::size_t old_end = survey.end;
  for (const patch::SheetPointer& p : g.sheets) {
    if (p.position > start && p.position < old_end) Bad("a sheet starts inside another sheet");
  }
  const patch::SheetPlan plan = patch::PlanEdits(survey, g, list);
  patch::SheetEmitter emitter(survey, plan);
  patch::Bytes out;
  out.reserve(stream.size() + 4096);
  out.insert(out.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(start));
  emitter.Emit(out);
  const std::int64_t delta = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(old_end);
  out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(old_end), stream.end());

  // Everything after the sheet moved by delta: the BOUNDSHEET positions and the later sheets' INDEX.
  for (const patch::SheetPointer& p : g.sheets) {
    PutU32(out.data() + p.record_offset + 4, patch::SheetEmitter::Shift(p.position, old_end, delta));
  }
  // Each later sheet once, however often the sheet list names its position (a chart sheet's entry
  // repeated thousands of times would otherwise make every save walk it as often).
  std::vector<std::size_t> later;
  for (const patch::SheetPointer& p : g.sheets) {
    if (p.position >= old_end) later.push_back(p.position);
  }
  std::sort(later.begin(), later.end());
  later.erase(std::unique(later.begin(), later.end()), later.end());
  // Sheets never share bytes (the reader refuses overlapping worksheets too): a position inside the
  // substream of another would make the walks cover the same records again and again.
  std::size_t reached = old_end;
  for (const std::size_t position : later) {
    if (position < reached) Bad("a sheet starts inside another sheet");
    int depth = 0;
    for (std::size_t pos = position;;) {
      if (pos >= stream.size())
        throw XlsError(XlsErrorCode::Truncated, "Workbook stream ends inside a sheet");
      const Record r = RecordAt(stream, pos);
      pos = r.end();
      reached = pos;
      if (r.id == id::kBof) ++depth;
      if (r.id == id::kEof && --depth == 0) break;
      if (r.id != id::kIndex || depth != 1 || r.data.size() < 16) continue;
      std::uint8_t* d =
          out.data() + static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(r.offset) + delta) + 4;
      // Values come from the original record, so a sheet listed twice is not shifted twice.
      const std::uint8_t* old = r.data.data();
      PutU32(d + 12, patch::SheetEmitter::Shift(U32(old + 12), old_end, delta));
      for (std::size_t k = 16; k + 4 <= r.data.size(); k += 4) {
        PutU32(d + k, patch::SheetEmitter::Shift(U32(old + k), old_end, delta));
      }
    }
  }

  VerifyPatchedStream(stream, out, sheet_index, list, emitter.copied());
  copied = emitter.copied();
  return out;
}

}  // namespace velumin::xls
