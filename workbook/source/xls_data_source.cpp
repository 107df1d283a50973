#include "workbook/source/xls_data_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/encoding.h"
#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/file/workbook_file.h"
#include "workbook/source/connection_string.h"
#include "workbook/source/error_texts.h"
#include "workbook/source/patch_check.h"

namespace velumin {
namespace {

constexpr char kWorkbookStream[] = "Workbook";

// The workbook as read: its file, its Workbook stream and what that stream holds. The stream and its
// cells are kept so that an update patches and checks against them without reading them again.
struct LoadedWorkbook {
  xls::FileFingerprint fingerprint;
  xls::CompoundFile file;
  std::vector<std::uint8_t> stream;
  xls::WorkbookModel model;
  std::size_t sheet_index = 0;
  std::unique_ptr<SheetEngine> engine;
};

bool IsSheet1(const std::string& name) {
  static const char kName[] = "sheet1";
  if (name.size() != sizeof kName - 1) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kName[i]) return false;
  }
  return true;
}

// Reads and parses the workbook and loads its sheet1. Throws xls::XlsError.
LoadedWorkbook Load(const std::string& path) {
  xls::FileSnapshot snapshot = xls::ReadFileSnapshot(path);
  LoadedWorkbook loaded{snapshot.fingerprint, xls::CompoundFile::Parse(std::move(snapshot.bytes)), {}, {}, 0, nullptr};
  if (!loaded.file.HasStream(kWorkbookStream)) {
    if (loaded.file.HasStream("Book")) throw xls::XlsError(xls::XlsErrorCode::OldFormat, "a BIFF5 Book stream");
    throw xls::XlsError(xls::XlsErrorCode::NoWorkbookStream, "no Workbook stream");
  }
  loaded.stream = loaded.file.ReadStream(kWorkbookStream);
  loaded.model = xls::ReadWorkbookStream(loaded.stream);
  const auto& sheets = loaded.model.sheets;
  auto sheet = std::find_if(sheets.begin(), sheets.end(),
                            [](const xls::Sheet& s) { return s.is_worksheet && IsSheet1(s.name); });
  if (sheet == sheets.end()) throw xls::XlsError(xls::XlsErrorCode::NoSheet, "no worksheet named sheet1");
  loaded.sheet_index = static_cast<std::size_t>(sheet - sheets.begin());
  loaded.engine = std::make_unique<SheetEngine>(*sheet);
  return loaded;
}

class FileBacking : public WorkbookBacking {
 public:
  FileBacking(std::string path, LoadedWorkbook& loaded)
      : path_(std::move(path)),
        fingerprint_(loaded.fingerprint),
        file_(std::move(loaded.file)),
        stream_(std::move(loaded.stream)),
        model_(std::move(loaded.model)),
        sheet_index_(loaded.sheet_index) {}

  std::unique_ptr<xls::WriteLock> TakeTurn() override { return std::make_unique<xls::WriteLock>(path_); }

  std::unique_ptr<SheetEngine> Refresh() override {
    if (!xls::ChangedOnDisk(path_, fingerprint_)) return nullptr;
    LoadedWorkbook fresh = Load(path_);
    fingerprint_ = fresh.fingerprint;
    file_ = std::move(fresh.file);
    stream_ = std::move(fresh.stream);
    model_ = std::move(fresh.model);
    sheet_index_ = fresh.sheet_index;
    return std::move(fresh.engine);
  }

  void Write(std::span<const xls::CellEdit> edits) override {
    std::vector<std::uint8_t> new_stream = xls::PatchWorkbookStream(stream_, sheet_index_, edits);
    xls::WorkbookModel after = VerifyPatch(model_, new_stream, sheet_index_, edits);
    // WithStreamReplaced reads every stream of its result back before it returns it.
    xls::CompoundFile next = xls::CompoundFile::Parse(file_.WithStreamReplaced(kWorkbookStream, new_stream));
    fingerprint_ = xls::SaveAtomically(path_, next.bytes());
    file_ = std::move(next);
    stream_ = std::move(new_stream);
    model_ = std::move(after);
  }

 private:
  std::string path_;
  xls::FileFingerprint fingerprint_;
  xls::CompoundFile file_;
  std::vector<std::uint8_t> stream_;
  xls::WorkbookModel model_;
  std::size_t sheet_index_;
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
    LoadedWorkbook loaded = Load(path);
    std::unique_ptr<SheetEngine> engine = std::move(loaded.engine);
    Attach(std::move(engine), std::make_unique<FileBacking>(path, loaded), cs.ReadOnly());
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
