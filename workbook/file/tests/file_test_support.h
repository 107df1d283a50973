// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the file layer's tests share: whole files read and written as bytes, recognisable content,
// and the call observer removed however a test leaves.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "workbook/file/file_io.h"

namespace velumin::xls::file_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string Utf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// `size` bytes that differ with `seed`, so that one file's content is never taken for another's.
inline Bytes Content(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return b;
}

// Stops observing however the test leaves.
struct Observing {
  explicit Observing(io::CallObserver observer) { io::ObserveCalls(std::move(observer)); }
  ~Observing() { io::ObserveCalls({}); }
};

}  // namespace velumin::xls::file_test
