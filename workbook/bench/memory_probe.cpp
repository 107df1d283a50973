// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Peak memory of one workbook load, above the process as it stands before it: prints
// "peak_kib=N". Run as its own process so nothing else blurs the high-water mark.
//   velumin_workbook_memory engine|freexl|none FILE
#include <freexl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "workbook/bench/bench_fixture.h"
#include "workbook/source/workbook_data_source.h"

namespace {

long HighWaterMarkKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s engine|freexl|none FILE\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1], file = argv[2];
  const long before = HighWaterMarkKib();
  long cells = 0;
  if (mode == "engine") {
    auto source = velumin::MakeWorkbookDataSource();
    if (!source->OpenWorkbook(velumin::bench::ConnectionFor(file))) {
      // A refused workbook still has a peak: what it cost to find out.
      std::printf("peak_kib=%ld\n", HighWaterMarkKib() - before);
      return 1;
    }
    auto h = source->Query("select count(*) from [sheet1$]");
    cells = h != 0;
    source->CloseRecordSet(h);
    const long after = HighWaterMarkKib();
    std::printf("peak_kib=%ld\n", after - before);
    return cells ? 0 : 1;
  }
  if (mode == "freexl") {
    const void* handle = nullptr;
    if (freexl_open(file.c_str(), &handle) != FREEXL_OK || !handle) return 1;
    unsigned rows = 0;
    unsigned short columns = 0;
    freexl_select_active_worksheet(handle, 0);
    freexl_worksheet_dimensions(handle, &rows, &columns);
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK && value.type != FREEXL_CELL_NULL)
          ++cells;
      }
    const long after = HighWaterMarkKib();
    freexl_close(handle);
    std::printf("peak_kib=%ld\n", after - before);
    return cells ? 0 : 1;
  }
  std::printf("peak_kib=%ld\n", HighWaterMarkKib() - before);
  return 0;
}
