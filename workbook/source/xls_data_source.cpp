// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/xls_data_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "core/encoding.h"
#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/file/workbook_file.h"
#include "workbook/source/connection_string.h"
#include "workbook/source/word_sheet.h"

namespace velumin {
namespace {

// The workbook file as read: its container and its Workbook stream, a view into the file's bytes
// where its sectors follow one another, else a copy. Moving the image keeps the view valid.
struct WorkbookImage {
  xls::FileFingerprint fingerprint;
  xls::CompoundFile file;
  std::vector<std::uint8_t> copy;
  std::span<const std::uint8_t> stream;
};

// Throws xls::XlsError.
WorkbookImage ReadImage(xls::FileSnapshot&& snapshot) {
  WorkbookImage image{snapshot.fingerprint, xls::CompoundFile::Parse(std::move(snapshot.bytes)), {}, {}};
  image.stream = WorkbookStream(image.file, image.copy);
  return image;
}

// The sheet sheet1 of a Workbook stream, loaded. Throws xls::XlsError.
struct LoadedSheet {
  std::size_t index = 0;
  std::unique_ptr<SheetEngine> engine;
};

// The cells live only as long as the load: the table holds the values from then on. An image passed
// as `spent` is released once its cells are read, before the table takes memory of its own.
LoadedSheet LoadSheet1(std::span<const std::uint8_t> stream, std::optional<WorkbookImage>* spent = nullptr) {
  const xls::WorkbookModel model = xls::ReadWorkbookStream(stream);
  if (spent) spent->reset();
  const std::optional<std::size_t> sheet = FindWordSheet(model);
  if (!sheet) throw xls::XlsError(xls::XlsErrorCode::NoSheet, "no worksheet named sheet1");
  return {*sheet, std::make_unique<SheetEngine>(model.sheets[*sheet])};
}

// Between updates only the file's fingerprint is kept. An update reads the file anyway to be sure
// nobody changed it (the content hash), and that read is what it patches and saves: so nothing of
// the workbook stays in memory beside the table, and the patch always starts from what is on disk.
class FileBacking : public WorkbookBacking {
 public:
  FileBacking(xls::WorkbookFile file, xls::FileFingerprint fingerprint, std::size_t sheet_index)
      : file_(std::move(file)), fingerprint_(fingerprint), sheet_index_(sheet_index) {}

  std::unique_ptr<xls::WriteLock> TakeTurn() override { return std::make_unique<xls::WriteLock>(file_); }

  std::unique_ptr<SheetEngine> Refresh() override {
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
    return std::move(sheet.engine);
  }

  void Write(std::span<const xls::CellEdit> edits) override {
    // The image serves this one update: from the check in Refresh to the save, under our turn.
    struct Drop {
      std::optional<WorkbookImage>& image;
      ~Drop() { image.reset(); }
    } drop{image_};
    if (!image_) throw xls::XlsError(xls::XlsErrorCode::Io, "the workbook was not read before the update");
    // Checked before it is returned: it reads as the old stream plus the edits (biff/patch_check.h).
    const std::vector<std::uint8_t> stream = xls::PatchWorkbookStream(image_->stream, sheet_index_, edits);
    // Read back before it is returned: the new stream exactly, every other stream as it was.
    const std::vector<std::uint8_t> file = image_->file.WithStreamReplaced(kWorkbookStream, stream);
    // Only over the very file that was checked. Once saved, the new fingerprint stands, whatever
    // happens after the rename.
    fingerprint_ = file_.Save(file, &image_->fingerprint);
  }

 private:
  xls::WorkbookFile file_;
  xls::FileFingerprint fingerprint_;
  std::size_t sheet_index_;
  xls::FileSnapshot scratch_;
  std::optional<WorkbookImage> image_;
};

}  // namespace

bool XlsDataSource::OpenWorkbook(const Text& connection) {
  Detach();
  const ConnectionString cs = ConnectionString::Parse(connection);
  const std::string path = TextToUtf8(cs.Path());
  if (path.empty()) {
    SetOpenResult(OpenFailure::Workbook, "连接串中没有工作簿的路径（DBQ）。");
    return false;
  }
  try {
    // The link, if the path is one, is followed here once: every later read and save meets this file.
    xls::WorkbookFile file(path);
    xls::FileSnapshot snapshot;
    file.Read(snapshot);
    std::optional<WorkbookImage> image = ReadImage(std::move(snapshot));
    const xls::FileFingerprint fingerprint = image->fingerprint;
    if (!image->copy.empty()) image->file = xls::CompoundFile();  // a copied stream needs the file no more
    LoadedSheet sheet = LoadSheet1(image->stream, &image);
    Attach(std::move(sheet.engine), std::make_unique<FileBacking>(std::move(file), fingerprint, sheet.index), cs.ReadOnly());
  } catch (const xls::XlsError& e) {
    SetOpenResult(OpenFailure::Workbook, XlsErrorText(e.code()));
    return false;
  } catch (const std::bad_alloc&) {
    SetOpenResult(OpenFailure::Workbook, "工作簿太大，内存不足，无法读取。");
    return false;
  } catch (const std::exception&) {
    SetOpenResult(OpenFailure::Workbook, "工作簿无法读取。");
    return false;
  }
  SetOpenResult(OpenFailure::None, Text());
  return true;
}

}  // namespace velumin
