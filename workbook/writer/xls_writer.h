#pragma once
// Writes a fresh .xls (BIFF8 in a compound file) from a table of rows: used by tests to make fixtures
// and by velumin-query --from-csv.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace velumin::xls {

// An empty cell, a number, or a text (UTF-8).
using WriterCell = std::variant<std::monostate, double, std::string>;

struct WriterSheet {
  std::string name = "sheet1";
  std::vector<std::vector<WriterCell>> rows;  // row 0 is usually the header
};

struct WriterOptions {
  bool shared_strings = true;   // LABELSST + SST/EXTSST; false writes inline LABEL records
  bool index_records = true;    // INDEX + DBCELL, as Excel writes them
};

std::vector<std::uint8_t> WriteXls(const std::vector<WriterSheet>& sheets, const WriterOptions& options = {});

}  // namespace velumin::xls
