// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/writer/csv_import.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>

#include "workbook/file/whole_file.h"
#include "workbook/writer/tests/writer_test_support.h"

namespace velumin::xls {
namespace {

using Rows = std::vector<std::vector<WriterCell>>;
// N and T make number and text cells. E is a default WriterCell, expected wherever the parser
// leaves a field empty.
WriterCell N(double v) { return v; }
WriterCell T(std::string s) { return s; }
const WriterCell E{};

// Prints rows for failure messages. Any negative number, -0 included, gets ",neg" from signbit,
// which makes a sign difference visible in the output.
std::string Describe(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += "[";
    for (const auto& cell : row) {
      if (const double* n = std::get_if<double>(&cell)) {
        out += "N(" + std::to_string(*n) + (std::signbit(*n) ? ",neg" : "") + ")";
      } else if (const std::string* t = std::get_if<std::string>(&cell)) {
        out += "T(" + *t + ")";
      } else {
        out += "E";
      }
      out += " ";
    }
    out += "]\n";
  }
  return out;
}

// Cells compare bit for bit, so -0 and 0 differ.
bool Same(const Rows& a, const Rows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    for (std::size_t c = 0; c < a[r].size(); ++c) {
      // Two numbers compare by their bits. Any other pair uses the variant's own ==, which is
      // false when the alternatives differ, for example a number against a text.
      const auto *x = std::get_if<double>(&a[r][c]), *y = std::get_if<double>(&b[r][c]);
      if (x && y) {
        // The bit comparison is what lets the "-0" case, which expects N(0), catch a parser that
        // produces negative zero.
        if (std::bit_cast<std::uint64_t>(*x) != std::bit_cast<std::uint64_t>(*y)) return false;
      } else if (a[r][c] != b[r][c]) {
        return false;
      }
    }
  }
  return true;
}

// Each case gives CSV bytes and the rows expected from ParseCsv. For whole numbers: "007" gives 7,
// and 9007199254740992 (2^53) is the largest accepted. One more, 9007199254740993, stays text, as
// do signs, spaces, decimals, exponents and full-width digits.
TEST(CsvImport, ParsesFieldsAndTypes) {
  struct Case {
    const char* what;
    std::string csv;
    Rows rows;
  } cases[] = {
      {"LF", "a,b\n1,x\n", {{T("a"), T("b")}, {N(1), T("x")}}},
      {"CRLF, no final line end", "a,b\r\n1,2\r\n3,4", {{T("a"), T("b")}, {N(1), N(2)}, {N(3), N(4)}}},
      {"byte-order mark", "\xEF\xBB\xBF序号,假名\n1,たべる\n", {{T("序号"), T("假名")}, {N(1), T("たべる")}}},
      {"quotes, commas, doubled quotes",
       "h,i\n\"x,y\",\"say \"\"hi\"\"\"\n",
       {{T("h"), T("i")}, {T("x,y"), T("say \"hi\"")}}},
      {"line break inside quotes becomes LF",
       "h\n\"l1\r\nl2\"\r\n\"l3\nl4\"\n",
       {{T("h")}, {T("l1\nl2")}, {T("l3\nl4")}}},
      {"empty fields are empty cells",
       "a,b,c\n,,x\n\"\",y,\n",
       {{T("a"), T("b"), T("c")}, {E, E, T("x")}, {E, T("y"), E}}},
      {"header cells stay text", "1,2\n1,2\n", {{T("1"), T("2")}, {N(1), N(2)}}},
      {"whole numbers",
       "h\n-12\n007\n9007199254740992\n-9007199254740992\n-0\n",
       {{T("h")}, {N(-12)}, {N(7)}, {N(9007199254740992.0)}, {N(-9007199254740992.0)}, {N(0)}}},
      {"not whole numbers stay text",
       "h\n9007199254740993\n1.5\n+3\n 4\n5 \n-\n1e3\n12a\n１２\n",
       {{T("h")},
        {T("9007199254740993")},
        {T("1.5")},
        {T("+3")},
        {T(" 4")},
        {T("5 ")},
        {T("-")},
        {T("1e3")},
        {T("12a")},
        {T("１２")}}},
      {"blank line is an empty row", "a\n\nb\n", {{T("a")}, {E}, {T("b")}}},
      {"ragged rows", "a,b,c\n1\n2,3,4,5\n", {{T("a"), T("b"), T("c")}, {N(1)}, {N(2), N(3), N(4), N(5)}}},
      {"lone CR and stray quote are text", "a\rb,ab\"c\n", {{T("a\rb"), T("ab\"c")}}},
      {"trailing comma", "a,\n", {{T("a"), E}}},
      {"the flag column stays text",
       "序号,易忘词库,x\n1,1,1\n2,,2\n",
       {{T("序号"), T("易忘词库"), T("x")}, {N(1), T("1"), N(1)}, {N(2), E, N(2)}}},
  };
  // ParseCsv keeps only the sheet, and its name is expected to be "sheet1" in every case.
  for (const auto& c : cases) {
    const auto sheet = ParseCsv(c.csv);
    EXPECT_EQ(sheet.name, "sheet1");
    EXPECT_TRUE(Same(sheet.rows, c.rows)) << c.what << "\ngot:\n"
                                          << Describe(sheet.rows) << "want:\n"
                                          << Describe(c.rows);
  }
}

TEST(CsvImport, ReportsMalformedInputWithItsLine) {
  std::string columns_257 = "h\n" + std::string(256, ',') + "\n";
  std::string rows_65537;
  for (int i = 0; i < 65537; ++i) rows_65537 += "1\n";
  struct Case {
    const char* what;
    std::string csv;
    CsvErrorKind kind;
    std::size_t line;
  } cases[] = {
      {"empty", "", CsvErrorKind::Empty, 0},
      {"only a byte-order mark", "\xEF\xBB\xBF", CsvErrorKind::Empty, 0},
      {"unterminated quote", "a\n\"abc\nmore\n", CsvErrorKind::UnterminatedQuote, 2},
      {"text after closing quote", "a\nb\n\"x\"y\n", CsvErrorKind::TextAfterQuote, 3},
      {"neither UTF-8 nor GB18030", "a\nb\n\xFF\n", CsvErrorKind::UnknownEncoding, 3},
      {"GB18030 lead byte without its second byte", "a\n\xC4\xE3\xBA\n", CsvErrorKind::UnknownEncoding, 2},
      {"not UTF-8 after a UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "a\n\xC4\xE3\n",
       CsvErrorKind::InvalidUtf8, 2},
      // A cut UTF-8 character reads as one GB18030 character: the UTF-8 text on line 1 gives it away.
      {"UTF-8 text, then a cut character", "假名\n\xE3\x81", CsvErrorKind::MixedEncoding, 2},
      {"GBK lines after UTF-8 lines", "序号,假名\n1,がくせい\n2,\xA4\xBB\xA4\xF3\n",
       CsvErrorKind::MixedEncoding, 3},
      {"学 in GBK, Cyrillic in UTF-8", "h\n1\n\xD1\xA7\n", CsvErrorKind::AmbiguousEncoding, 3},
      {"UTF-16 (Unicode text)",
       std::string("\xFF\xFE"
                   "a\0\n\0",
                   6),
       CsvErrorKind::Utf16, 1},
      {"257 fields", columns_257, CsvErrorKind::TooManyColumns, 2},
      {"65537 rows", rows_65537, CsvErrorKind::TooManyRows, 65537},
      {"field of 32768 units", "h\n" + std::string(32768, 'x') + "\n", CsvErrorKind::TextTooLong, 2},
      {"16385 characters beyond the BMP",
       "h\n" +
           [] {
             // 16384 emoji, each a surrogate pair, make 32768 UTF-16 units from 65536 bytes. The
             // error shows that the limit counts UTF-16 units, not bytes or characters.
             std::string s;
             for (int i = 0; i < 16384; ++i) s += "😀";
             return s;
           }() +
           "\n",
       CsvErrorKind::TextTooLong, 2},
  };
  for (const auto& c : cases) {
    try {
      ParseCsv(c.csv);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const CsvError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
      EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
      if (c.line) {
        EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos)
            << e.what();
      }
    }
  }
  // Just inside the limits.
  EXPECT_NO_THROW(ParseCsv("h\n" + std::string(255, ',') + "\n"));
  // 255 commas make exactly 256 fields, and 32767 ASCII bytes are exactly 32767 UTF-16 units, so
  // both sit on the limit.
  EXPECT_NO_THROW(ParseCsv("h\n" + std::string(32767, 'x') + "\n"));
}

// The same list as Chinese spreadsheet programs save it: UTF-8, UTF-8 with a byte-order mark, GB18030
// (GBK for all but the four-byte characters), and nothing more needed to tell them apart.
TEST(CsvImport, ReadsUtf8AndGb18030Alike) {
  // 学生 and 𠮷 (a four-byte character in GB18030), the kana せい, a quoted comma.
  const std::string utf8 = "序号,假名,中文\r\n1,せい,\"学生，𠮷,x\"\r\n2,ん,\n";
  // The bytes of the same list in GB18030, including one four-byte sequence. They must parse to
  // the same rows as the UTF-8 text.
  const std::string gb18030 =
      "\xD0\xF2\xBA\xC5,\xBC\xD9\xC3\xFB,\xD6\xD0\xCE\xC4\r\n"
      "1,\xA4\xBB\xA4\xA4,\"\xD1\xA7\xC9\xFA\xA3\xAC\x95\x34\xB2\x35,x\"\r\n2,\xA4\xF3,\n";
  // The full-width comma is ordinary text. The ASCII comma inside the quotes stays in the field
  // instead of splitting it, and the empty last field of row 3 is E.
  const Rows rows = {
      {T("序号"), T("假名"), T("中文")}, {N(1), T("せい"), T("学生，𠮷,x")}, {N(2), T("ん"), E}};
  const struct {
    const char* what;
    std::string csv;
    CsvEncoding encoding;
  } cases[] = {
      {"UTF-8", utf8, CsvEncoding::Utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, CsvEncoding::Utf8WithBom},
      {"GB18030", gb18030, CsvEncoding::Gb18030},
  };
  // Every encoding must report itself and give the same rows. The row lines are 1, 2 and 3, so a
  // byte-order mark does not shift line numbers.
  for (const auto& c : cases) {
    const CsvList list = ParseCsvList(c.csv);
    EXPECT_EQ(list.encoding, c.encoding) << c.what;
    EXPECT_TRUE(Same(list.sheet.rows, rows)) << c.what << "\ngot:\n" << Describe(list.sheet.rows);
    EXPECT_EQ(list.row_lines, (std::vector<std::size_t>{1, 2, 3})) << c.what;
  }
  // The byte-order mark settles what the bytes alone cannot.
  EXPECT_EQ(ParseCsvList("\xEF\xBB\xBFh\n\xD1\xA7\n").sheet.rows[1][0], T("ѧ"));
  // A line break inside a quoted field: rows start on the lines where they start.
  EXPECT_EQ(ParseCsvList("h\n\"\xD1\xA7\n\xC9\xFA\"\n\xD6\xD0\n").row_lines,
            (std::vector<std::size_t>{1, 2, 4}));
}

// A UTF-8 file with a byte-order mark and CRLF line ends goes from disk to the sheet, then to an
// .xls file, which check_xls.py judges where it can run.
TEST(CsvImport, FileBecomesAWorkbookEveryReaderAgreesWith) {
  const testing_support::TempDir dir("csv");
  const auto csv = dir / "words.csv";
  std::ofstream(csv, std::ios::binary)
      << "\xEF\xBB\xBF序号,所属课文,假名,日文,词性,中文,词语分类,易忘词库\r\n"
         "1,1,がくせい,学生,名,学生,单词,\r\n"
         "2,1,どうぞ,,副,\"请，请吧\",短语,1\r\n"
         "3,2,\"たべる\",食べる,动2,,单词,\r\n";
  const auto sheet = ReadCsvFile(csv);
  ASSERT_EQ(sheet.rows.size(), 4u);
  // Row 2 column 7 sits under 易忘词库. Its "1" must stay text even though the same field elsewhere
  // would become the number 1.
  EXPECT_EQ(sheet.rows[2][7], WriterCell(std::string("1")));

  const auto xls = dir / "words.xls";
  // WriteNewFile refuses an existing name, so the target lives in the test's own fresh TempDir.
  WriteNewFile(xls, WriteXls({sheet}));
  if (testing_support::kCheckXls) {
    const auto result = testing_support::CheckFile(xls, {sheet}, WriterOptions{});
    EXPECT_EQ(result.exit_code, 0) << result.output;
  }

  // A missing file must raise CsvError of kind Io. A directory must also raise CsvError, but its
  // kind is not checked.
  try {
    ReadCsvFile(dir / "missing.csv");
    ADD_FAILURE() << "read a missing file";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.kind(), CsvErrorKind::Io);
  }
  EXPECT_THROW(ReadCsvFile(dir.path()), CsvError);
}

}  // namespace
}  // namespace velumin::xls
