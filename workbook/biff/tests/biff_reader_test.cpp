// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/biff/biff_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "workbook/biff/biff_format.h"
#include "workbook/biff/tests/stream_builder.h"

namespace velumin::xls {
namespace {

using namespace testing;  // the stream builder

// Checks ReadWorkbookStream against BIFF8 streams built in memory by the stream builder helpers.
// OneSheet wraps cell records in a workbook with one sheet, Sheet1. Its globals default to
// DefaultXfs() and can be extended with SST, FORMAT, XF or other records. CodeOf turns the
// XlsError a read throws into its code. The tests cover shared strings split over CONTINUE
// records, every kind of cell record, dates, sheets with embedded substreams, and malformed input:
// bad input must end in a given XlsError code, and truncated or randomly damaged streams must fail
// with some XlsError and nothing else.
Bytes OneSheet(std::vector<Bytes> cells, std::vector<Bytes> globals = DefaultXfs()) {
  return BuildStream(globals, {{"Sheet1", std::move(cells)}});
}

// Returns the code of the XlsError the read throws. A read that succeeds marks the test failed
// through ADD_FAILURE and returns Io, so the caller's comparison fails too. Any other exception
// type propagates out of the test.
XlsErrorCode CodeOf(const Bytes& stream) {
  try {
    ReadWorkbookStream(stream);
  } catch (const XlsError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no error";
  return XlsErrorCode::Io;
}

// ---- shared strings ----

// An SST split over CONTINUE records: a string's characters go on after a fresh flags byte (and
// switch between 8 and 16 bits there); rich runs and phonetic data go on with no flags byte.
Bytes SplitSst(std::uint32_t unique_count) {
  Bytes sst;
  Add32(sst, 100);
  Add32(sst, unique_count);
  // 0: "plain"
  Add16(sst, 5);
  sst.push_back(0);
  AddLatin1(sst, "plain");
  // 1: "ABCDEF漢字", "ABC" here in 8 bits, the rest in the CONTINUE in 16 bits
  Add16(sst, 8);
  sst.push_back(0);
  AddLatin1(sst, "ABC");
  // c1 opens with a new flags byte, 0x01, so the other 5 characters of string 1 are 16-bit: 3 + 5
  // = 8, as announced.
  Bytes c1{0x01};
  AddUtf16(c1, {'D', 'E', 'F', 0x6F22, 0x5B57});
  // 2: "中ab" + "cd": 16 bits, then 8 bits after the boundary; rich text with 2 runs whose
  // 8 bytes straddle the next boundary
  Add16(c1, 5);
  // Flags 0x09 mean 16-bit characters with rich text, so the run count 2 comes before the
  // characters and 2 × 4 = 8 bytes of runs come after them.
  c1.push_back(0x09);
  Add16(c1, 2);
  AddUtf16(c1, {0x4E2D, 'a', 'b'});
  // Flags 0x00 switch string 2 to 8 bits for its last 2 characters (3 + 2 = 5). The run bytes then
  // go on with no flags byte: 6 in c2 and 2 in c3.
  Bytes c2{0x00};
  AddLatin1(c2, "cd");
  Add32(c2, 0x00010000);
  Add16(c2, 0x0002);
  Bytes c3;
  Add16(c3, 0x0003);
  // 3: "日本" with 6 bytes of phonetic data, split 2 + 4 over the next boundary
  Add16(c3, 2);
  // Flags 0x05 mean 16-bit characters with phonetic data, whose size (6) precedes the characters.
  // The 6 bytes follow the characters, 2 in c3 and 4 in c4.
  c3.push_back(0x05);
  Add32(c3, 6);
  AddUtf16(c3, {0x65E5, 0x672C});
  Add16(c3, 0xAAAA);
  Bytes c4;
  Add32(c4, 0xBBBBBBBB);
  // 4: the empty string, 5: a header that ends its record, characters in the next one
  Add16(c4, 0);
  c4.push_back(0);
  // String 5 announces 2 characters but its flags byte ends c4, so c5 must begin with a flags byte
  // of its own before the two characters.
  Add16(c4, 2);
  c4.push_back(0);
  Bytes c5{0x01};
  AddUtf16(c5, {0x00E9, 0x00E8});
  Bytes out = Rec(0x00FC, sst);
  for (const Bytes* c : {&c1, &c2, &c3, &c4, &c5}) AddBytes(out, Rec(0x003C, *c));
  return out;
}

// Cell i sits at row i, column 0 and refers to shared string i, so a count above six points
// outside the table.
std::vector<Bytes> SstCells(int count) {
  std::vector<Bytes> cells;
  for (int i = 0; i < count; ++i)
    cells.push_back(LabelSst(static_cast<std::uint16_t>(i), 0, static_cast<std::uint32_t>(i)));
  return cells;
}

TEST(BiffReader, SharedStringsSplitAcrossContinueRecords) {
  std::vector<Bytes> globals = DefaultXfs();
  globals.push_back(SplitSst(6));
  const WorkbookModel m = ReadWorkbookStream(OneSheet(SstCells(6), globals));
  const std::vector<std::string> expected{"plain", "ABCDEF漢字", "中abcd", "日本", "", "éè"};
  ASSERT_EQ(m.sheets.at(0).cells.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(m.sheets[0].cells[i].kind, CellKind::Text);
    EXPECT_EQ(m.sheets[0].cells[i].text(), expected[i]) << "string " << i;
  }
}

TEST(BiffReader, SharedStringCountThatLies) {
  // Whether the unique count is exact, too big or 0xFFFFFFFF, the read succeeds and the sixth
  // string is intact.
  for (const std::uint32_t claimed : {6u, 7668u, 0xFFFFFFFFu}) {
    std::vector<Bytes> globals = DefaultXfs();
    globals.push_back(SplitSst(claimed));
    const WorkbookModel m = ReadWorkbookStream(OneSheet(SstCells(6), globals));
    EXPECT_EQ(m.sheets[0].cells.at(5).text(), "éè") << claimed;
  }
  // A cell that refers past the strings that are really there.
  std::vector<Bytes> globals = DefaultXfs();
  globals.push_back(SplitSst(7668));
  // Seven cells against six real strings: index 6 is missing despite the claimed 7668, and that
  // must be BadRecord.
  EXPECT_EQ(CodeOf(OneSheet(SstCells(7), globals)), XlsErrorCode::BadRecord);
}

TEST(BiffReader, SharedStringLongerThanItsRecords) {
  Bytes sst;
  Add32(sst, 1);
  Add32(sst, 1);
  Add16(sst, 50);  // 50 characters announced, 3 present
  sst.push_back(0);
  AddLatin1(sst, "abc");
  std::vector<Bytes> globals = DefaultXfs();
  globals.push_back(Rec(0x00FC, sst));
  EXPECT_EQ(CodeOf(OneSheet({}, globals)), XlsErrorCode::BadRecord);
  // Phonetic data that claims 4 GB.
  Bytes ext;
  Add32(ext, 1);
  Add32(ext, 1);
  Add16(ext, 1);
  // Flags 0x04 mean phonetic data only, and its 32-bit size of 0xFFFFFFF0 bytes cannot fit in the
  // record. This also must be BadRecord.
  ext.push_back(0x04);
  Add32(ext, 0xFFFFFFF0);
  AddLatin1(ext, "a");
  globals.back() = Rec(0x00FC, ext);
  EXPECT_EQ(CodeOf(OneSheet({}, globals)), XlsErrorCode::BadRecord);
}

// ---- cell values ----

// An RSTRING: the text, then its formatting runs.
Bytes RString(std::uint16_t row, std::uint16_t col, const std::string& latin1) {
  // XF 15, as in the other cells. The run count 1 and the one 4-byte run after the 8-bit
  // characters must be skipped, leaving only the text.
  Bytes d = CellHead(row, col, 15);
  Add16(d, static_cast<std::uint16_t>(latin1.size()));
  d.push_back(0);
  AddLatin1(d, latin1);
  Add16(d, 1);
  Add32(d, 0x00050000);
  return Rec(0x00D6, d);
}

TEST(BiffReader, CellRecordsOfEveryKind) {
  // This is the text result of the formula at (5, 4), whose SpecialResult(0) says a STRING record
  // follows. In the list below it comes after an SHRFMLA record.
  Bytes string_result = StringRec("cached");
  const WorkbookModel m = ReadWorkbookStream(OneSheet({
      Number(0, 0, 2.5),
      Rk(0, 1, RkInt(-7)),
      Rk(0, 2, RkInt(1234) | 0x01),  // 12.34
      Rk(0, 3, 0x3FF00000u),         // 1.0 as the top of a double
      Rk(0, 4, 0x40590000u | 0x01),  // 100.0 / 100
      MulRk(1, 2, {{15, RkInt(1)}, {15, RkInt(2)}, {15, RkInt(3)}}),
      Blank(2, 0, 15),
      MulBlank(2, 1, {15, 15}),
      Label(3, 0, "caf\xE9"),
      RString(3, 2, "rich"),
      LabelWide(3, 1, {0x65E5, 0x672C, 0xD83D, 0xDE00}),
      BoolErr(4, 0, 1, false),
      BoolErr(4, 1, 0x07, true),
      Formula(5, 0, NumberResult(42)),
      Formula(5, 1, SpecialResult(1, 1)),
      Formula(5, 2, SpecialResult(2, 0x2A)),
      Formula(5, 3, SpecialResult(3)),
      Formula(5, 4, SpecialResult(0)),
      Rec(0x04BC, Bytes(10, 0)),  // SHRFMLA may stand before the STRING
      string_result,
      Number(6, 256, 9),  // past the last BIFF8 column: ignored
  }));
  const Sheet& s = m.sheets.at(0);
  struct Expect {
    int row, col;
    CellKind kind;
    double number;
    std::string text;
    bool formula;
  };
  // Cells come in row-then-column order: (3, 1) precedes (3, 2) although its record came later,
  // and row 2 is absent because BLANK and MULBLANK add no cells. For RK, 1234 with the
  // divide-by-100 bit gives 12.34, and 0x40590000, the high half of 100.0, gives 1.0 with the same
  // bit. Formula special results 1, 2, 3 and 0 give a boolean, an error code, empty text and the
  // following STRING's text. The surrogate pair joins into one character.
  const std::vector<Expect> expected{
      {0, 0, CellKind::Number, 2.5, "", false},   {0, 1, CellKind::Number, -7, "", false},
      {0, 2, CellKind::Number, 12.34, "", false}, {0, 3, CellKind::Number, 1.0, "", false},
      {0, 4, CellKind::Number, 1.0, "", false},   {1, 2, CellKind::Number, 1, "", false},
      {1, 3, CellKind::Number, 2, "", false},     {1, 4, CellKind::Number, 3, "", false},
      {3, 0, CellKind::Text, 0, "café", false},   {3, 1, CellKind::Text, 0, "日本😀", false},
      {3, 2, CellKind::Text, 0, "rich", false},   {4, 0, CellKind::Boolean, 1, "", false},
      {4, 1, CellKind::Error, 7, "", false},      {5, 0, CellKind::Number, 42, "", true},
      {5, 1, CellKind::Boolean, 1, "", true},     {5, 2, CellKind::Error, 0x2A, "", true},
      {5, 3, CellKind::Text, 0, "", true},        {5, 4, CellKind::Text, 0, "cached", true},
  };
  ASSERT_EQ(s.cells.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Cell& c = s.cells[i];
    const Expect& e = expected[i];
    SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.col));
    EXPECT_EQ(c.row, e.row);
    EXPECT_EQ(c.col, e.col);
    EXPECT_EQ(c.kind, e.kind);
    if (e.kind != CellKind::Text) {
      EXPECT_DOUBLE_EQ(c.number, e.number);
    }
    EXPECT_EQ(c.text(), e.text);
    EXPECT_EQ(c.is_formula, e.formula);
  }
}

TEST(BiffReader, CellsOutOfOrderAreSortedAndTheLastRecordOfACellWins) {
  // Two records write (0, 1): three cells remain, sorted by row and column, and (0, 1) holds 3
  // from the later record.
  const WorkbookModel m =
      ReadWorkbookStream(OneSheet({Number(2, 0, 1), Number(0, 1, 2), Number(0, 1, 3), Number(0, 0, 4)}));
  const auto& cells = m.sheets[0].cells;
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].col, 0);
  EXPECT_EQ(cells[0].number, 4);
  EXPECT_EQ(cells[1].number, 3);
  EXPECT_EQ(cells[2].row, 2);
}

TEST(BiffReader, StringResultContinuedWithAWidthSwitch) {
  // The STRING record announces 6 characters but holds only 3 in 8 bits. The CONTINUE begins with
  // flags 0x01 and gives the other 3 as UTF-16.
  Bytes str;
  Add16(str, 6);
  str.push_back(0);
  AddLatin1(str, "abc");
  Bytes cont{0x01};
  AddUtf16(cont, {0x4E00, 0x4E8C, 0x4E09});
  const WorkbookModel m =
      ReadWorkbookStream(OneSheet({Formula(0, 0, SpecialResult(0)), Rec(0x0207, str), Rec(0x003C, cont)}));
  EXPECT_EQ(m.sheets[0].cells.at(0).text(), "abc一二三");
}

// ---- dates ----

TEST(BiffReader, DateFormatStrings) {
  struct Case {
    const char* format;
    bool date;
  };
  // Date codes count only outside quoted text and backslash escapes, so "days" 0 and 0.0 \d are
  // numbers, while hh\hmm\mss\s is a date through its unescaped hh, mm and ss. [h] is a date but a
  // colour such as [Red] is not. A [$-409] prefix leaves the codes after it visible. Neither E nor
  // General is a date.
  for (const Case& c : std::vector<Case>{
           {"yyyy-mm-dd", true},
           {"d/m/yy h:mm", true},
           {"[h]:mm:ss", true},
           {"[$-409]mmmm d, yyyy", true},
           {"yyyy\"年\"m\"月\"d\"日\"", true},
           {"hh\\hmm\\mss\\s", true},
           {"0.00", false},
           {"#,##0", false},
           {"\"days\" 0", false},
           {"[Red]0.00;[Blue]-0.00", false},
           {"0.0 \\d", false},
           {"General", false},
           {"@", false},
           {"0.00E+00", false},
           {"_(* #,##0_);_(* (#,##0)", false},
       }) {
    EXPECT_EQ(biff::IsDateFormatString(c.format), c.date) << c.format;
  }
}

TEST(BiffReader, DateCellsByBuiltInAndCustomFormats) {
  std::vector<Bytes> globals = DefaultXfs();
  globals.push_back(DateMode(true));
  globals.push_back(Format(164, "yyyy/mm/dd"));
  globals.push_back(Format(165, "0.00%"));
  globals.push_back(Format(22, "0.00"));  // a file may redefine a built-in code
  // XF 16..22 get, in order: built-in date 14, custom date 164, custom percent 165, built-in 31
  // with no FORMAT record, 22 redefined as "0.00", built-in 2 and built-in 47.
  for (const std::uint16_t f : {14, 164, 165, 31, 22, 2, 47}) globals.push_back(Xf(f));  // XF 16..22
  const WorkbookModel m = ReadWorkbookStream(
      OneSheet({Number(0, 0, 1, 16), Number(0, 1, 1, 17), Number(0, 2, 1, 18), Number(0, 3, 1, 19),
                Number(0, 4, 1, 20), Number(0, 5, 1, 21), Rk(0, 6, RkInt(1), 22),
                Formula(0, 7, NumberResult(1), 16), Number(0, 8, 1, 999), Label(0, 9, "x", 16)},
               globals));
  EXPECT_TRUE(m.date1904);
  // Codes 14, 164, 31 and 47 are dates and 165 and 2 are not. Code 22 is not a date because the
  // file's FORMAT record overrides its built-in meaning. Formula results get the flag too (column
  // 7). XF 999 does not exist and gives neither a date nor an error, and a LABEL with a date XF
  // stays non-date.
  const std::vector<bool> expected{true, true, false, true, false, false, true, true, false, false};
  const auto& cells = m.sheets[0].cells;
  ASSERT_EQ(cells.size(), expected.size());
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].is_date, expected[i]) << "column " << i;
}

// ---- sheets ----

TEST(BiffReader, SheetsNamesTypesAndEmbeddedSubstreams) {
  Bytes wide_name;
  Add32(wide_name, 0);
  wide_name.push_back(0);
  wide_name.push_back(0);
  wide_name.push_back(2);
  wide_name.push_back(1);
  AddUtf16(wide_name, {0x8BCD, 0x6C47});
  // The first sheet, named in Latin-1, holds an embedded substream between its cells: a BOF of
  // type 0x0020 up to its EOF. The cell (5, 5) inside it must not reach the sheet, and reading
  // resumes with (1, 0) after it. The second sheet is built with type 2; it holds a NUMBER record
  // but comes out as a non-worksheet with no cells.
  Bytes stream =
      BuildStream(DefaultXfs(),
                  {
                      {"Bl\xE4tt", {Number(0, 0, 1), Bof(0x0020), Number(5, 5, 99), Eof(), Number(1, 0, 2)}},
                      {"Chart", {Number(0, 0, 3)}, 2},
                  });
  const WorkbookModel m = ReadWorkbookStream(stream);
  ASSERT_EQ(m.sheets.size(), 2u);
  EXPECT_EQ(m.sheets[0].name, "Blätt");
  EXPECT_TRUE(m.sheets[0].is_worksheet);
  ASSERT_EQ(m.sheets[0].cells.size(), 2u);  // not the chart's cell
  EXPECT_EQ(m.sheets[0].cells[1].number, 2);
  EXPECT_FALSE(m.sheets[1].is_worksheet);
  EXPECT_TRUE(m.sheets[1].cells.empty());
}

// ---- bad input ----

Bytes Patched(Bytes s, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) s.at(at++) = b;
  return s;
}

// Stream offsets of the lbPlyPos field of each BOUNDSHEET.
std::vector<std::size_t> SheetPositionFields(const Bytes& s) {
  std::vector<std::size_t> out;
  // Walks records from the stream's start by their 4-byte headers, a 16-bit id and a 16-bit
  // length. Each 0x0085 record adds pos + 4, the start of its data, where lbPlyPos lies. The walk
  // stops at the first 0x000A record, so records of later sheets are not scanned.
  for (std::size_t pos = 0; pos + 4 <= s.size();) {
    const std::uint16_t id = biff::U16(s.data() + pos);
    if (id == 0x0085) out.push_back(pos + 4);
    if (id == 0x000A) break;
    pos += 4 + biff::U16(s.data() + pos + 2);
  }
  return out;
}

Bytes WithSheetPosition(Bytes s, std::size_t sheet, std::uint32_t position) {
  const std::size_t at = SheetPositionFields(s).at(sheet);
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<std::uint8_t>(position >> (8 * k));
  return s;
}

TEST(BiffReader, BadInputGetsTheRightError) {
  const Bytes good = OneSheet({Number(0, 0, 1), Label(0, 1, "x")});
  const std::size_t sheet = ReadWorkbookStream(good).sheets[0].bof_offset;
  Bytes biff5_sheet = good;
  // The two bytes after the sheet BOF's 4-byte header are its version. Writing 0x0500 there makes
  // only the sheet BIFF5 while the globals stay BIFF8.
  biff5_sheet[sheet + 4] = 0x00;
  biff5_sheet[sheet + 5] = 0x05;
  std::vector<Bytes> filepass = DefaultXfs();
  filepass.insert(filepass.begin(), Rec(0x002F, Bytes(54, 0)));
  // sheet + 20 is the record after the sheet's 20-byte BOF (header and data). Setting the low byte
  // of its length to 0xFF makes it reach past the end of the stream.
  Bytes past_end = good;
  past_end[sheet + 20 + 2] = 0xFF;  // the first cell record's length
  const Bytes two = BuildStream({}, {{"A", {Number(0, 0, 1)}}, {"B", {Number(0, 0, 2)}}});
  const std::uint32_t first_sheet = ReadWorkbookStream(two).sheets[0].bof_offset;
  const Bytes two_with_chart = BuildStream({}, {{"A", {Number(0, 0, 1)}}, {"C", {}, 2}});
  const std::uint32_t chart = ReadWorkbookStream(two_with_chart).sheets[1].bof_offset;
  struct Case {
    const char* name;
    Bytes stream;
    XlsErrorCode code;
  };
  // Offset 0 is the globals BOF's record id and offset 4 its version, so those cases give older
  // formats. The globals' EOF is the 4 bytes before the sheet BOF and the sheet's EOF is the last
  // 4 bytes, so each cut removes one EOF. The MULRK's last-column field follows 4 + 2 + 2 + 12
  // bytes, and 9 disagrees with 2 entries from column 0. 8 data bytes cannot hold a NUMBER's row,
  // column, XF and double. The LABEL count at 4 + 6 claims 200 characters for 3.
  const std::vector<Case> cases{
      {"empty", {}, XlsErrorCode::BadRecord},
      {"garbage", Bytes{'P', 'K', 3, 4, 20, 0, 6, 0, 8, 0}, XlsErrorCode::BadRecord},
      {"csv", Bytes{'a', ',', 'b', '\n', '1', ',', '2', '\n'}, XlsErrorCode::BadRecord},
      {"biff5 globals", Patched(good, 4, {0x00, 0x05}), XlsErrorCode::OldFormat},
      {"biff4", Patched(good, 0, {0x09, 0x04}), XlsErrorCode::OldFormat},
      {"biff2", Patched(good, 0, {0x09, 0x00}), XlsErrorCode::OldFormat},
      {"biff5 sheet", biff5_sheet, XlsErrorCode::OldFormat},
      {"filepass", OneSheet({}, filepass), XlsErrorCode::Encrypted},
      {"record past the end", past_end, XlsErrorCode::BadRecord},
      {"globals without EOF", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sheet - 4)),
       XlsErrorCode::Truncated},
      {"sheet without EOF", Bytes(good.begin(), good.end() - 4), XlsErrorCode::Truncated},
      {"sheet position past the end", WithSheetPosition(good, 0, 0x7FFFFFFF), XlsErrorCode::Truncated},
      {"chart sheet cut off",
       Bytes(two_with_chart.begin(), two_with_chart.begin() + static_cast<std::ptrdiff_t>(chart)),
       XlsErrorCode::Truncated},
      {"sheet position not at a BOF", WithSheetPosition(good, 0, static_cast<std::uint32_t>(sheet + 20)),
       XlsErrorCode::BadRecord},
      {"sheet position inside the globals", WithSheetPosition(good, 0, 0), XlsErrorCode::BadRecord},
      {"two sheets at one position", WithSheetPosition(two, 1, first_sheet), XlsErrorCode::BadRecord},
      {"MULRK columns", OneSheet({Patched(MulRk(0, 0, {{15, 2}, {15, 6}}), 4 + 2 + 2 + 12, {9, 0})}),
       XlsErrorCode::BadRecord},
      {"short NUMBER", OneSheet({Rec(0x0203, Bytes(8, 0))}), XlsErrorCode::BadRecord},
      {"LABEL longer than its record", OneSheet({Patched(Label(0, 0, "abc"), 4 + 6, {200, 0})}),
       XlsErrorCode::BadRecord},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.stream), c.code) << c.name;
}

TEST(BiffReader, EveryTruncationIsAnError) {
  std::vector<Bytes> globals = DefaultXfs();
  globals.push_back(SplitSst(6));
  const Bytes good = OneSheet(SstCells(6), globals);
  // Each prefix, from the empty stream to one byte short, must fail with BadRecord or Truncated.
  // The cuts fall inside every SST piece and at every CONTINUE boundary along the way.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const XlsErrorCode code = CodeOf(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_TRUE(code == XlsErrorCode::BadRecord || code == XlsErrorCode::Truncated) << n;
  }
}

// Random damage never crashes and never throws anything but XlsError (run under ASan as well).
TEST(BiffReader, DamagedStreamsFailCleanly) {
  std::vector<Bytes> globals = DefaultXfs();
  globals.push_back(SplitSst(6));
  globals.push_back(Format(164, "yyyy"));
  std::vector<Bytes> cells = SstCells(6);
  cells.push_back(MulRk(7, 0, {{15, 2}, {15, 6}}));
  cells.push_back(Formula(8, 0, SpecialResult(0)));
  cells.push_back(StringRec("x"));
  const Bytes good = OneSheet(cells, globals);
  // A fixed seed gives the same damage on every run. Each trial overwrites 1 to 4 random bytes.
  // XlsError counts as a clean failure, any other exception escapes and fails the test, and at
  // least one trial must fail so that the damage is detected.
  std::mt19937 rng(12345);
  int failed = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Bytes s = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k) s[rng() % s.size()] = static_cast<std::uint8_t>(rng());
    try {
      ReadWorkbookStream(s);
    } catch (const XlsError&) {
      ++failed;
    }
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace velumin::xls
