// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One fuzz input goes the way a workbook goes through the program: the container is parsed, every
// stream read, the Workbook stream read as BIFF8, cells of its first worksheet patched, and the
// patched stream put back into the container. Bad input may be refused with XlsError at any step;
// anything else (a crash, a sanitizer report, or a result that contradicts what was asked) aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/biff/patch_check.h"
#include "workbook/cfb/compound_file.h"

namespace {

using namespace velumin::xls;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

// Puts the stream back; the result must read back exactly. The container's own read-back check
// reports a mismatch as Unsupported "does not read back": that is a finding, not a refusal.
void PutBack(const CompoundFile& file, const char* name, const Bytes& content) {
  Bytes image;
  try {
    image = file.WithStreamReplaced(name, content);
  } catch (const XlsError& e) {
    if (std::strstr(e.what(), "does not read back")) Finding(e.what());
    return;
  }
  try {
    if (CompoundFile::Parse(image).ReadStream(name) != content) Finding("replaced stream differs");
  } catch (const XlsError& e) {
    Finding(e.what());
  }
}

const Cell* Find(const Sheet& sheet, std::uint16_t row, std::uint16_t col) {
  for (const Cell& c : sheet.cells)
    if (c.row == row && c.col == col) return &c;
  return nullptr;
}

void PatchFirstWorksheet(const CompoundFile& file, const Bytes& stream, const WorkbookModel& model) {
  std::size_t index = 0;
  while (index < model.sheets.size() && !model.sheets[index].is_worksheet) ++index;
  if (index == model.sheets.size()) return;
  const Sheet& sheet = model.sheets[index];

  // The edits the program makes: set a flag to "1", clear one, and a number; plus a change of the
  // first existing cell when it is not one of those.
  std::vector<CellEdit> edits = {
      {1, 7, CellEdit::Kind::Text, "1", 0},
      {2, 7, CellEdit::Kind::Clear, "", 0},
      {3, 0, CellEdit::Kind::Number, "", 42.5},
  };
  if (!sheet.cells.empty()) {
    const Cell& c = sheet.cells.front();
    bool taken = false;
    for (const CellEdit& e : edits) taken |= e.row == c.row && e.col == c.col;
    if (!taken && !c.is_formula) edits.push_back({c.row, c.col, CellEdit::Kind::Text, "\xE5\x8F\x98 x", 0});
  }
  Bytes patched;
  try {
    patched = PatchWorkbookStream(stream, index, edits);
  } catch (const XlsError& e) {
    // The patcher's own check of its result failing means it produced a wrong stream: a finding,
    // even though the program would refuse to save it.
    if (std::strstr(e.what(), "patch check failed")) {
      std::fprintf(stderr, "%s\n", e.what());
      Finding("patched stream failed the patcher's check");
    }
    return;
  }

  // The patcher's check let it through, mostly on the proof from the copied ranges: reading both
  // streams in full must come to the same verdict.
  try {
    VerifyPatchedStreamInFull(stream, patched, index, edits);
  } catch (const XlsError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Finding("the patch check passed a stream that a full read refuses");
  }

  // What was patched must read, with the edited cells as asked.
  WorkbookModel after;
  try {
    after = ReadWorkbookStream(patched);
  } catch (const XlsError& e) {
    std::fprintf(stderr, "patched stream unreadable: %s\n", e.what());
    Finding("patched stream unreadable");
  }
  if (after.sheets.size() != model.sheets.size()) Finding("patch changed the number of sheets");
  for (const CellEdit& e : edits) {
    const Cell* c = Find(after.sheets[index], e.row, e.col);
    switch (e.kind) {
      case CellEdit::Kind::Text:
        if (!c || c->kind != CellKind::Text || c->text() != e.text) Finding("text edit not read back");
        break;
      case CellEdit::Kind::Number:
        if (!c || c->kind != CellKind::Number || c->number != e.number) Finding("number edit not read back");
        break;
      case CellEdit::Kind::Clear:
        if (c) Finding("cleared cell still holds a value");
        break;
    }
  }
  PutBack(file, "Workbook", patched);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<CompoundFile> file;
  try {
    file = CompoundFile::Parse(Bytes(data, data + size));
  } catch (const XlsError&) {
    return 0;
  }
  for (const std::string& name : file->StreamNames()) {
    try {
      file->ReadStream(name);
    } catch (const XlsError&) {
    }
  }
  std::optional<Bytes> workbook;
  try {
    if (file->HasStream("Workbook")) workbook = file->ReadStream("Workbook");
  } catch (const XlsError&) {
  }
  if (!workbook) {
    // No readable Workbook stream: still put a changed first stream back into the container.
    const auto names = file->StreamNames();
    if (!names.empty()) {
      try {
        Bytes content = file->ReadStream(names.front());
        content.resize(content.size() + 700, 0x41);
        PutBack(*file, names.front().c_str(), content);
      } catch (const XlsError&) {
      }
    }
    return 0;
  }
  std::optional<WorkbookModel> model;
  try {
    model = ReadWorkbookStream(*workbook);
  } catch (const XlsError&) {
  }
  if (model) {
    PatchFirstWorksheet(*file, *workbook, *model);
  } else {
    Bytes shorter(workbook->begin(), workbook->begin() + static_cast<std::ptrdiff_t>(workbook->size() / 2));
    PutBack(*file, "Workbook", shorter);
  }
  return 0;
}
