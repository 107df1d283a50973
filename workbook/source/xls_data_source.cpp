#include "workbook/source/xls_data_source.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "core/encoding.h"
#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/file/workbook_file.h"
#include "workbook/source/connection_string.h"
#include "workbook/source/error_texts.h"

namespace velumin {
namespace {

constexpr char kWorkbookStream[] = "Workbook";

struct LoadedWorkbook {
  xls::FileFingerprint fingerprint;
  xls::CompoundFile file;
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
  LoadedWorkbook loaded{snapshot.fingerprint, xls::CompoundFile::Parse(std::move(snapshot.bytes)), 0, nullptr};
  if (!loaded.file.HasStream(kWorkbookStream)) {
    if (loaded.file.HasStream("Book")) throw xls::XlsError(xls::XlsErrorCode::OldFormat, "a BIFF5 Book stream");
    throw xls::XlsError(xls::XlsErrorCode::NoWorkbookStream, "no Workbook stream");
  }
  const std::vector<std::uint8_t> stream = loaded.file.ReadStream(kWorkbookStream);
  const xls::WorkbookModel model = xls::ReadWorkbookStream(stream);
  auto sheet = std::find_if(model.sheets.begin(), model.sheets.end(),
                            [](const xls::Sheet& s) { return s.is_worksheet && IsSheet1(s.name); });
  if (sheet == model.sheets.end()) throw xls::XlsError(xls::XlsErrorCode::NoSheet, "no worksheet named sheet1");
  loaded.sheet_index = static_cast<std::size_t>(sheet - model.sheets.begin());
  loaded.engine = std::make_unique<SheetEngine>(*sheet);
  return loaded;
}

bool SameCell(const xls::Cell& a, const xls::Cell& b) {
  return a.row == b.row && a.col == b.col && a.kind == b.kind && a.text == b.text && a.xf == b.xf &&
         a.is_formula == b.is_formula && a.is_date == b.is_date &&
         std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
}

// Reads the patched stream back and holds it against the old one: the edited cells hold their new
// values and every other cell of every sheet is as it was. A patch that fails this is never saved.
void VerifyPatch(std::span<const std::uint8_t> old_stream, std::span<const std::uint8_t> new_stream,
                 std::size_t sheet_index, std::span<const xls::CellEdit> edits) {
  auto refuse = [](const char* why) { throw xls::XlsError(xls::XlsErrorCode::Unsupported, why); };
  const xls::WorkbookModel before = xls::ReadWorkbookStream(old_stream);
  const xls::WorkbookModel after = xls::ReadWorkbookStream(new_stream);
  if (before.sheets.size() != after.sheets.size() || before.date1904 != after.date1904) refuse("sheets differ");
  std::map<std::pair<std::uint16_t, std::uint16_t>, const xls::CellEdit*> by_position;
  for (const xls::CellEdit& e : edits) by_position[{e.row, e.col}] = &e;
  auto edit_at = [&](const xls::Cell& c) -> const xls::CellEdit* {
    auto it = by_position.find({c.row, c.col});
    return it == by_position.end() ? nullptr : it->second;
  };
  for (std::size_t s = 0; s < before.sheets.size(); ++s) {
    const xls::Sheet& a = before.sheets[s];
    const xls::Sheet& b = after.sheets[s];
    if (a.name != b.name || a.is_worksheet != b.is_worksheet) refuse("sheet names differ");
    std::vector<const xls::Cell*> kept_a, kept_b;
    for (const xls::Cell& c : a.cells) {
      if (s != sheet_index || edit_at(c) == nullptr) kept_a.push_back(&c);
    }
    for (const xls::Cell& c : b.cells) {
      const xls::CellEdit* e = s == sheet_index ? edit_at(c) : nullptr;
      if (e == nullptr) {
        kept_b.push_back(&c);
      } else if (e->kind == xls::CellEdit::Kind::Clear ||
                 (e->kind == xls::CellEdit::Kind::Text && (c.kind != xls::CellKind::Text || c.text != e->text)) ||
                 (e->kind == xls::CellEdit::Kind::Number && (c.kind != xls::CellKind::Number || c.number != e->number))) {
        refuse("an edited cell does not read back");
      }
    }
    if (s == sheet_index) {
      // Every edit that sets a value must have found its cell.
      std::size_t set_cells = 0, found = 0;
      for (const xls::CellEdit& e : edits) set_cells += e.kind != xls::CellEdit::Kind::Clear;
      for (const xls::Cell& c : b.cells) found += edit_at(c) != nullptr;
      if (found != set_cells) refuse("an edited cell is missing");
    }
    if (kept_a.size() != kept_b.size()) refuse("other cells changed");
    for (std::size_t i = 0; i < kept_a.size(); ++i) {
      if (!SameCell(*kept_a[i], *kept_b[i])) refuse("other cells changed");
    }
  }
}

class FileBacking : public WorkbookBacking {
 public:
  FileBacking(std::string path, LoadedWorkbook& loaded)
      : path_(std::move(path)),
        fingerprint_(loaded.fingerprint),
        file_(std::move(loaded.file)),
        sheet_index_(loaded.sheet_index) {}

  std::unique_ptr<SheetEngine> Refresh() override {
    if (!xls::ChangedOnDisk(path_, fingerprint_)) return nullptr;
    LoadedWorkbook fresh = Load(path_);
    fingerprint_ = fresh.fingerprint;
    file_ = std::move(fresh.file);
    sheet_index_ = fresh.sheet_index;
    return std::move(fresh.engine);
  }

  void Write(std::span<const xls::CellEdit> edits) override {
    const std::vector<std::uint8_t> old_stream = file_.ReadStream(kWorkbookStream);
    const std::vector<std::uint8_t> new_stream = xls::PatchWorkbookStream(old_stream, sheet_index_, edits);
    VerifyPatch(old_stream, new_stream, sheet_index_, edits);
    xls::CompoundFile next = xls::CompoundFile::Parse(file_.WithStreamReplaced(kWorkbookStream, new_stream));
    if (next.ReadStream(kWorkbookStream) != new_stream) {
      throw xls::XlsError(xls::XlsErrorCode::Unsupported, "the rebuilt file does not read back");
    }
    fingerprint_ = xls::SaveAtomically(path_, next.bytes());
    file_ = std::move(next);
  }

 private:
  std::string path_;
  xls::FileFingerprint fingerprint_;
  xls::CompoundFile file_;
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
