// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The check every patched Workbook stream passes before anyone may save it: it must read as the old
// stream with exactly the edits applied. It runs inside PatchWorkbookStream, so no caller ever holds
// a patched stream that failed it; the workbook is often the user's only copy, so a patch that went
// wrong must be caught here and not found out later.
//
// It is the independent re-read of the patched stream, by code of its own (not the patcher's), in
// one of two ways:
//   - the proof from the copied ranges (PatchProvenByCopies): every byte of the new stream is either
//     compared with the old bytes it claims to have been copied from, or decoded afresh and held
//     against the old values and the edits. It costs about as much as reading the rewritten row
//     blocks, so it is the way taken on every save;
//   - reading both streams in full with the BIFF8 reader and comparing them cell by cell
//     (VerifyPatchedStreamInFull), where the proof cannot decide (an unusual layout, a chart inside
//     the rewritten stretch). The fuzz target runs it after every patch as well, to hold the proof
//     to the reader's view.
// The container adds its own read-back when the stream is put back (CompoundFile::WithStreamReplaced).
#include <cstdint>
#include <span>
#include <vector>

#include "workbook/biff/biff_patch.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

// Throws XlsError(Unsupported, "patch check failed: ...") unless new_stream reads as old_stream
// with the edits to sheet `sheet_index` applied (the last edit of a cell wins) and nothing else
// changed: every edited cell holds its new value (a cleared one none), every other cell of every
// sheet is as it was, the sheet list is the same. Throws what the reader throws when a stream does
// not read.
//
// `copied` names the target sheet's byte ranges that the patch copied, in stream order. With them
// the check compares the copied bytes and reads only what was rewritten (see PatchProvenByCopies);
// when that does not prove the result, it reads both streams in full (VerifyPatchedStreamInFull).
void VerifyPatchedStream(std::span<const std::uint8_t> old_stream, std::span<const std::uint8_t> new_stream,
                         std::size_t sheet_index, std::span<const CellEdit> edits,
                         std::span<const CopiedRange> copied);

// The same verdict from reading both streams in full with the BIFF8 reader, whatever was copied.
void VerifyPatchedStreamInFull(std::span<const std::uint8_t> old_stream,
                               std::span<const std::uint8_t> new_stream, std::size_t sheet_index,
                               std::span<const CellEdit> edits);

// The quick proof on its own. True when it proves that new_stream is old_stream with the edits:
//   - the globals are byte-identical apart from the sheet positions in BOUNDSHEET, and every
//     position points where its sheet went;
//   - the bytes before the target sheet are identical; the bytes after it are identical and
//     shifted, apart from the later sheets' INDEX offsets, each shifted exactly;
//   - in the target sheet the `copied` ranges are byte-identical and begin and end on record
//     boundaries; what lies between them holds only row-block bookkeeping (ROW, DBCELL, INDEX,
//     DIMENSIONS), blanks and plain value cells, whose values (shared strings by index, inline
//     text decoded) equal the old ones in the same order once edited cells are set aside, and the
//     reader's state (nesting, a formula waiting for its string) is the same on both sides after
//     each stretch;
//   - each edited cell is held exactly once with its new value, or not at all when cleared.
// False when it cannot prove it, which includes a result that is wrong. The old stream is taken as
// one that reads (it was read, or came out of an earlier verified patch): copied bytes are judged
// by their old selves, so a damaged old stream may give a damaged result.
bool PatchProvenByCopies(std::span<const std::uint8_t> old_stream, std::span<const std::uint8_t> new_stream,
                         std::size_t sheet_index, std::span<const CellEdit> edits,
                         std::span<const CopiedRange> copied);

// The edits sorted by cell, the last edit of a cell winning: the order the patcher applies them in.
std::vector<CellEdit> LastEditPerCell(std::span<const CellEdit> edits);

}  // namespace velumin::xls
