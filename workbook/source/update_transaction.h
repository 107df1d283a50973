// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An update of the workbook as one transaction, in this order: this writer's turn on the file; the
// read of the file as it now is (a workbook changed elsewhere is loaded afresh, never overwritten);
// the statement applied to the table; the changed cells patched into the Workbook stream and the
// patch checked; the file saved. A step that fails leaves the workbook and the table as they were.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "workbook/biff/biff_patch.h"
#include "workbook/engine_errors.h"
#include "workbook/file/workbook_file.h"
#include "workbook/file/write_lock.h"
#include "workbook/source/sheet_table.h"
#include "workbook/source/workbook_image.h"
#include "workbook/xls_error.h"

namespace velumin {

// Where the table's sheet comes from and where its changed cells go.
class WorkbookBacking {
 public:
  virtual ~WorkbookBacking() = default;
  // This writer's turn on the workbook for one update, held until the returned lock is gone: no
  // other writer, in this process or another, checks or replaces the workbook between the update's
  // outside-edit check (Refresh) and the end of its save (Write). Null where nobody else can write.
  // Throws xls::XlsError (Busy when another writer keeps its turn too long, Io when the lock
  // cannot be made); nothing changes then.
  virtual std::unique_ptr<xls::WriteLock> TakeTurn() { return nullptr; }
  // Before an update: the sheet as it now is when the workbook changed since it was read, or null
  // when it did not. Throws xls::XlsError when the changed workbook cannot be read; nothing changes then.
  virtual std::unique_ptr<SheetTable> Refresh() = 0;
  // Saves the changed cells. Throws xls::XlsError and leaves the workbook as it was when it cannot.
  virtual void Write(std::span<const xls::CellEdit> edits) = 0;
};

// The workbook file. Between updates only its fingerprint is kept. An update reads the file anyway to
// be sure nobody changed it (the content hash), and that read is what it patches and saves: so
// nothing of the workbook stays in memory beside the table, and the patch always starts from what is
// on disk.
class FileBacking : public WorkbookBacking {
 public:
  FileBacking(xls::WorkbookFile file, xls::FileFingerprint fingerprint, std::size_t sheet_index)
      : file_(std::move(file)), fingerprint_(fingerprint), sheet_index_(sheet_index) {}

  std::unique_ptr<xls::WriteLock> TakeTurn() override;
  std::unique_ptr<SheetTable> Refresh() override;
  void Write(std::span<const xls::CellEdit> edits) override;

 private:
  xls::WorkbookFile file_;
  xls::FileFingerprint fingerprint_;
  std::size_t sheet_index_;
  xls::FileSnapshot scratch_;
  std::optional<WorkbookImage> image_;
};

// Runs `sql`, an update CheckUpdate accepted, on `table` and saves it through `backing`. `table` is
// replaced by the fresh one when the workbook changed elsewhere. Nullopt on success, with the number
// of rows the statement touched in `rows_matched`.
std::optional<UpdateFailure> UpdateWorkbook(std::unique_ptr<SheetTable>& table, WorkbookBacking& backing,
                                            std::string_view sql, int& rows_matched);

}  // namespace velumin
