// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// soak_writer WORKBOOK FIRST STEP COUNT SECONDS: the drill's data source as one writer of the soak
// test. Opens the workbook once, as the window does, and for SECONDS flags and unflags the words
// FIRST, FIRST+STEP, ... (COUNT of them) in turn with the drill's statements. Prints one line per
// update, "ok SERIAL FLAG" or "fail SERIAL REASON", and exits 0 when every line was printed.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/workbook_connection.h"
#include "drill/drill_statements.h"
#include "workbook/source/xls_data_source.h"

int main(int argc, char** argv) {
  using namespace velumin;
  if (argc != 6) return 1;
  const int first = std::stoi(argv[2]), step = std::stoi(argv[3]), count = std::stoi(argv[4]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[5]));
  XlsDataSource source;
  if (!source.OpenWorkbook(Text(语句::连接串前缀) + Utf8ToText(argv[1]) + 语句::连接串后缀)) return 2;
  std::vector<bool> flagged(static_cast<std::size_t>(count), false);
  for (int i = 0; std::chrono::steady_clock::now() < end; i = (i + 1) % count) {
    const int serial = first + i * step;
    const bool flag = !flagged[static_cast<std::size_t>(i)];
    const Text statement = Text(flag ? 语句::加入易忘前缀 : 语句::删除易忘前缀) + std::to_string(serial);
    if (source.Execute(statement)) {
      flagged[static_cast<std::size_t>(i)] = flag;
      std::printf("ok %d %d\n", serial, flag ? 1 : 0);
    } else {
      std::printf("fail %d %s\n", serial, TextToUtf8(source.LastError()).c_str());
    }
  }
  return 0;
}
