// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A private folder for one test, removed with everything in it when the test is done, even where the
// test took away its permissions.
#include <filesystem>
#include <string>

namespace velumin::testing {

class TempDir {
 public:
  // Made anew under the system's temporary folder; `label` names it for whoever finds one left over.
  explicit TempDir(const std::string& label = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace velumin::testing
