// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the fuzz entry over files and folders of inputs without libFuzzer, so that the seeds and
// every input that once failed stay covered by the normal tests (and by the sanitizer build).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "workbook/file/whole_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (fs::is_directory(argv[i])) {
      for (const auto& e : fs::recursive_directory_iterator(argv[i]))
        if (e.is_regular_file()) inputs.push_back(e.path());
    } else if (fs::exists(argv[i])) {
      inputs.push_back(argv[i]);
    }
  }
  for (const fs::path& p : inputs) {
    const std::vector<std::uint8_t> bytes = velumin::xls::ReadWholeFile(p);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    // Every prefix of a real file, too: truncation at many points.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 61) LLVMFuzzerTestOneInput(bytes.data(), cut);
  }
  std::printf("%zu inputs\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}
