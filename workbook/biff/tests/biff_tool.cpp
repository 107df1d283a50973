// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Test helper driven by xlrd_compare.py:
//   biff_tool dump FILE                        the cells as JSON
//   biff_tool patch IN OUT SHEET EDIT...       EDIT: n:ROW:COL:NUMBER | t:ROW:COL:TEXT | c:ROW:COL
//   biff_tool check FILE                       INDEX/DBCELL/ROW/DIMENSIONS problems of every worksheet
// FILE, IN and OUT are .xls files (compound files), or raw Workbook streams.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "workbook/biff/biff_patch.h"
#include "workbook/biff/biff_reader.h"
#include "workbook/biff/tests/layout_check.h"
#include "workbook/cfb/compound_file.h"
#include "workbook/file/whole_file.h"

namespace {

using namespace velumin::xls;

// Command-line helper that loads a workbook as a raw Workbook stream, or as the Workbook stream
// inside a compound file when the file starts with the 8-byte signature checked here. dump prints
// the reader's model as JSON. patch applies edits parsed from the arguments and writes the result
// back in the same container; for a compound file only the Workbook stream is replaced. check
// prints the layout problems of each worksheet. main picks the command from argv[1] and maps
// failures to exit codes: 2 for usage and general errors, 3 for XlsError.
bool IsCompoundFile(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

std::vector<std::uint8_t> LoadStream(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (!IsCompoundFile(bytes)) return bytes;
  return CompoundFile::Parse(std::move(bytes)).ReadStream("Workbook");
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

const char* KindName(CellKind k) {
  switch (k) {
    case CellKind::Number:
      return "number";
    case CellKind::Text:
      return "text";
    case CellKind::Boolean:
      return "boolean";
    case CellKind::Error:
      return "error";
  }
  return "?";
}

int Dump(const std::string& path) {
  const WorkbookModel m = ReadWorkbookStream(LoadStream(path));
  std::cout << "{\"date1904\": " << (m.date1904 ? "true" : "false") << ", \"sheets\": [";
  for (std::size_t i = 0; i < m.sheets.size(); ++i) {
    const Sheet& s = m.sheets[i];
    std::cout << (i ? ",\n" : "\n") << "{\"name\": " << Json(s.name) << ", \"offset\": " << s.bof_offset
              << ", \"worksheet\": " << (s.is_worksheet ? "true" : "false") << ", \"cells\": [";
    for (std::size_t k = 0; k < s.cells.size(); ++k) {
      const Cell& c = s.cells[k];
      char num[40];
      // %.17g prints enough digits for the double to read back exactly.
      std::snprintf(num, sizeof num, "%.17g", c.number);
      // Each cell is [row, col, kind, value, is_date, is_formula, xf]. The value is a JSON string
      // for text and a number for every other kind.
      std::cout << (k ? ",\n" : "\n") << "[" << c.row << ", " << c.col << ", \"" << KindName(c.kind) << "\", "
                << (c.kind == CellKind::Text ? Json(std::string(c.text())) : std::string(num)) << ", "
                << (c.is_date ? "true" : "false") << ", " << (c.is_formula ? "true" : "false") << ", " << c.xf
                << "]";
    }
    std::cout << "]}";
  }
  std::cout << "]}\n";
  return 0;
}

CellEdit ParseEdit(const std::string& text) {
  CellEdit e;
  // The format is a kind letter, then ROW:COL, then the value after a third colon. The first colon
  // must be at index 1 and a second must exist. The value is the rest of the text, so t:3:1:a:b
  // gives row 3, column 1, text a:b.
  const std::size_t a = text.find(':'), b = text.find(':', a + 1);
  if (a != 1 || b == std::string::npos) throw std::runtime_error("bad edit " + text);
  const std::size_t c = text.find(':', b + 1);
  e.row = static_cast<std::uint16_t>(std::stoul(text.substr(2, b - 2)));
  // Without a third colon c is npos, and the column runs to the end, as in c:4:2.
  e.col = static_cast<std::uint16_t>(std::stoul(text.substr(b + 1, c - b - 1)));
  const std::string value = c == std::string::npos ? "" : text.substr(c + 1);
  switch (text[0]) {
    case 'n':
      e.kind = CellEdit::Kind::Number;
      e.number = std::stod(value);
      break;
    case 't':
      e.kind = CellEdit::Kind::Text;
      e.text = value;
      break;
    case 'c':
      e.kind = CellEdit::Kind::Clear;
      break;
    default:
      throw std::runtime_error("bad edit " + text);
  }
  return e;
}

int Patch(int argc, char** argv) {
  std::vector<CellEdit> edits;
  // argv[2] is IN, argv[3] is OUT and argv[4] is the sheet index. Edits are parsed first, so a bad
  // edit fails before any file is read.
  for (int i = 5; i < argc; ++i) edits.push_back(ParseEdit(argv[i]));
  std::vector<std::uint8_t> in = ReadWholeFile(argv[2]);
  if (!IsCompoundFile(in)) {
    WriteWholeFile(argv[3], PatchWorkbookStream(in, std::stoul(argv[4]), edits));
    return 0;
  }
  const CompoundFile file = CompoundFile::Parse(std::move(in));
  const std::vector<std::uint8_t> patched =
      PatchWorkbookStream(file.ReadStream("Workbook"), std::stoul(argv[4]), edits);
  WriteWholeFile(argv[3], file.WithStreamReplaced("Workbook", patched));
  return 0;
}

int Check(const std::string& path) {
  const std::vector<std::uint8_t> stream = LoadStream(path);
  const WorkbookModel m = ReadWorkbookStream(stream);
  std::cout << "[";
  bool first = true;
  for (const Sheet& s : m.sheets) {
    // Non-worksheets get no entry, so the output holds one array of problem strings per worksheet,
    // in order.
    if (!s.is_worksheet) continue;
    std::cout << (first ? "" : ", ") << "[";
    first = false;
    const auto problems = testing::CheckSheetLayout(stream, s.bof_offset);
    for (std::size_t k = 0; k < problems.size(); ++k) std::cout << (k ? ", " : "") << Json(problems[k]);
    std::cout << "]";
  }
  std::cout << "]\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    // dump and check take exactly one path. patch needs IN, OUT and SHEET and accepts zero edits.
    if (cmd == "dump" && argc == 3) return Dump(argv[2]);
    if (cmd == "patch" && argc >= 5) return Patch(argc, argv);
    if (cmd == "check" && argc == 3) return Check(argv[2]);
    std::cerr << "usage: biff_tool dump STREAM | patch IN OUT SHEET EDIT... | check STREAM\n";
    return 2;
  } catch (const XlsError& e) {
    std::cerr << "XlsError " << static_cast<int>(e.code()) << ": " << e.what() << "\n";
    return 3;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}
