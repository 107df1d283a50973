// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/update_transaction.h"

#include <new>

#include "workbook/source/word_sheet.h"

namespace velumin {
namespace {

UpdateFailure Failure(UpdateFailure::Step step, std::optional<xls::XlsErrorCode> file = std::nullopt) {
  UpdateFailure failure;
  failure.step = step;
  failure.file = file;
  return failure;
}

}  // namespace

std::optional<UpdateFailure> UpdateWorkbook(std::unique_ptr<SheetTable>& table, WorkbookBacking& backing,
                                            std::string_view sql, int& rows_matched) {
  using Step = UpdateFailure::Step;
  // Our turn first, then the check: another writer's save can no longer slip in between.
  std::unique_ptr<xls::WriteLock> turn;
  try {
    turn = backing.TakeTurn();
  } catch (const xls::XlsError& e) {
    return Failure(Step::Turn, e.code());
  }
  // Read: an edit made elsewhere since we read the workbook is never overwritten; take the fresh content.
  try {
    if (auto fresh = backing.Refresh()) table = std::move(fresh);
  } catch (const xls::XlsError& e) {
    return Failure(Step::Read, e.code());
  } catch (const std::exception&) {
    return Failure(Step::Read);
  }
  // Apply, then patch, check and save the changed cells (Write); a refused save rolls the table back.
  int matched = 0;
  TableError error;
  try {
    if (!table->Update(
            sql, [&](std::span<const xls::CellEdit> edits) { backing.Write(edits); }, error, &matched)) {
      UpdateFailure failure = Failure(Step::Apply);
      failure.statement = std::move(error);
      return failure;
    }
  } catch (const xls::XlsError& e) {
    return Failure(Step::Save, e.code());
  } catch (const std::bad_alloc&) {
    UpdateFailure failure = Failure(Step::Save);
    failure.out_of_memory = true;
    return failure;
  } catch (const std::exception&) {
    return Failure(Step::Save);
  }
  rows_matched = matched;
  return std::nullopt;
}

std::unique_ptr<xls::WriteLock> FileBacking::TakeTurn() { return std::make_unique<xls::WriteLock>(file_); }

std::unique_ptr<SheetTable> FileBacking::Refresh() {
  image_.reset();
  bool content_read = false;
  if (!file_.ChangedOnDisk(fingerprint_, scratch_, &content_read)) {
    image_ = ReadImage(std::move(scratch_));
    return nullptr;
  }
  // Changed: what the check read if it read everything, else the file as it now is.
  if (!content_read) file_.Read(scratch_);
  WorkbookImage image = ReadImage(std::move(scratch_));
  LoadedSheet sheet = LoadSheet1(image.stream);
  fingerprint_ = image.fingerprint;
  sheet_index_ = sheet.index;
  image_ = std::move(image);
  return std::move(sheet.table);
}

void FileBacking::Write(std::span<const xls::CellEdit> edits) {
  // The image serves this one update: from the check in Refresh to the save, under our turn.
  struct Drop {
    std::optional<WorkbookImage>& image;
    ~Drop() { image.reset(); }
  } drop{image_};
  if (!image_) throw xls::XlsError(xls::XlsErrorCode::Io, "the workbook was not read before the update");
  // Patch, checked before it is returned: it reads as the old stream plus the edits (biff/patch_check.h).
  const std::vector<std::uint8_t> stream = xls::PatchWorkbookStream(image_->stream, sheet_index_, edits);
  // Read back before it is returned: the new stream exactly, every other stream as it was.
  const std::vector<std::uint8_t> file = image_->file.WithStreamReplaced(kWorkbookStream, stream);
  // Save, only over the very file that was checked. Once saved, the new fingerprint stands, whatever
  // happens after the rename.
  fingerprint_ = file_.Save(file, &image_->fingerprint, image_->file.bytes());
}

}  // namespace velumin
