// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader and the patcher on every real workbook of the sample folder, through the compound
// file layer. (xlrd_compare.py checks the cell values against xlrd; these tests check structure and
// robustness, and run under the sanitizers too.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/biff/tests/layout_check.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/file/whole_file.h"

namespace velumin::xls {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the reader and the patcher on each .xls file in the VELUMIN_XLS_SAMPLES folder, one
// BiffSample test per file, with names sorted so the test order is stable. SetUp loads the whole
// file, parses it as a compound file and keeps its Workbook stream, which every test reads; an
// empty file fails in SetUp. The tests check three things. An empty edit list must give back every
// byte. Edits to each worksheet must survive saving into the compound file and reading back, with
// the other streams untouched and no new layout problems. Damaged streams must either read or
// throw XlsError.
std::vector<std::string> Samples() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(VELUMIN_XLS_SAMPLES)) {
    if (e.path().extension() == ".xls") out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Bytes Load(const std::string& name) { return ReadWholeFile(std::string(VELUMIN_XLS_SAMPLES) + "/" + name); }

class BiffSample : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    file_ = Load(GetParam());
    ASSERT_FALSE(file_.empty());
    stream_ = CompoundFile::Parse(file_).ReadStream("Workbook");
  }
  Bytes file_;
  Bytes stream_;
};

TEST_P(BiffSample, NoEditsKeepEveryByte) {
  const WorkbookModel m = ReadWorkbookStream(stream_);
  for (std::size_t i = 0; i < m.sheets.size(); ++i) {
    if (m.sheets[i].is_worksheet) {
      // Only worksheets are patched. With no edits, the patcher must return the stream unchanged,
      // byte for byte.
      EXPECT_EQ(PatchWorkbookStream(stream_, i, {}), stream_) << i;
    }
  }
}

// Each worksheet in turn: one existing value cell changed, a text in a new column past the used
// range, a number in a new row; the saved file parses, holds the edits, keeps its other streams and
// gains no layout problem.
TEST_P(BiffSample, EveryWorksheetTakesEdits) {
  const WorkbookModel before = ReadWorkbookStream(stream_);
  const CompoundFile original = CompoundFile::Parse(file_);
  for (std::size_t i = 0; i < before.sheets.size(); ++i) {
    const Sheet& sheet = before.sheets[i];
    if (!sheet.is_worksheet) continue;
    SCOPED_TRACE(sheet.name);
    // Largest row and column in use. Both stay 0 for a sheet without cells, and the new cells then
    // go to (0, 3) and (2, 1).
    int max_row = 0, max_col = 0;
    for (const Cell& c : sheet.cells) {
      max_row = std::max<int>(max_row, c.row);
      max_col = std::max<int>(max_col, c.col);
    }
    std::vector<CellEdit> edits{
        {0, static_cast<std::uint16_t>(max_col + 3), CellEdit::Kind::Text, "易忘 1", 0},
        {static_cast<std::uint16_t>(max_row + 2), 1, CellEdit::Kind::Number, {}, 57},
    };
    // The first cell that is not a formula, if there is one, is overwritten with a number,
    // whatever its kind was.
    for (const Cell& c : sheet.cells) {
      if (!c.is_formula) {
        edits.push_back({c.row, c.col, CellEdit::Kind::Number, {}, -2.5});
        break;
      }
    }
    const Bytes patched = PatchWorkbookStream(stream_, i, edits);
    // The patched stream goes back into the compound file. Reopening must yield it unchanged and
    // every other stream as in the original.
    const Bytes saved = original.WithStreamReplaced("Workbook", patched);
    const CompoundFile reopened = CompoundFile::Parse(saved);
    EXPECT_EQ(reopened.ReadStream("Workbook"), patched);
    for (const std::string& name : original.StreamNames()) {
      if (name != "Workbook") {
        EXPECT_EQ(reopened.ReadStream(name), original.ReadStream(name)) << name;
      }
    }
    const WorkbookModel after = ReadWorkbookStream(patched);
    for (const CellEdit& e : edits) {
      const auto& cells = after.sheets[i].cells;
      const auto it = std::find_if(cells.begin(), cells.end(),
                                   [&](const Cell& c) { return c.row == e.row && c.col == e.col; });
      ASSERT_NE(it, cells.end());
      if (e.kind == CellEdit::Kind::Text) {
        EXPECT_EQ(it->text(), e.text);
      } else {
        EXPECT_EQ(it->number, e.number);
      }
    }
    for (std::size_t k = 0; k < after.sheets.size(); ++k) {
      if (!after.sheets[k].is_worksheet) continue;
      // Every worksheet is checked, not only the edited one, at its BOF offset after the patch.
      // Problems the original stream already had in the same sheet are tolerated; only new ones
      // fail.
      const auto old_problems = testing::CheckSheetLayout(stream_, before.sheets[k].bof_offset);
      const std::set<std::string> known(old_problems.begin(), old_problems.end());
      for (const std::string& p : testing::CheckSheetLayout(patched, after.sheets[k].bof_offset)) {
        EXPECT_TRUE(known.count(p)) << "sheet " << k << ": " << p;
      }
    }
  }
}

// Random damage to a real stream: reading and patching either succeed or throw XlsError.
TEST_P(BiffSample, DamagedStreamsFailCleanly) {
  // Seeded from the file name, so each sample gets its own sequence of damage.
  std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(GetParam())));
  const std::vector<CellEdit> edits{{0, 0, CellEdit::Kind::Number, {}, 1},
                                    {1, 7, CellEdit::Kind::Text, "1", 0},
                                    {2, 1, CellEdit::Kind::Clear, {}, 0},
                                    {90, 2, CellEdit::Kind::Number, {}, 2}};
  int survived = 0;
  for (int trial = 0; trial < 300; ++trial) {
    Bytes s = stream_;
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < flips; ++k) s[rng() % s.size()] = static_cast<std::uint8_t>(rng());
    try {
      ReadWorkbookStream(s);
      ++survived;
    } catch (const XlsError&) {
    }
    try {
      // Sheet index 0, 1 or 2 may not exist in a given file or may name a non-worksheet. The patch
      // may succeed or throw XlsError, and its result is ignored.
      PatchWorkbookStream(s, rng() % 3, edits);
    } catch (const XlsError&) {
    }
  }
  // At least one damaged stream must still read successfully.
  EXPECT_GT(survived, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, BiffSample, ::testing::ValuesIn(Samples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names drop the 4-character .xls extension and turn each
                           // character that is not a letter or digit into '_', since gtest allows
                           // only those in names.
                           std::string name = info.param.substr(0, info.param.size() - 4);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace velumin::xls
