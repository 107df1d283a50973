// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testing/temp_dir.h"

#include <random>
#include <system_error>

namespace velumin::testing {

TempDir::TempDir(const std::string& label) {
  std::random_device random;
  // A fresh name each time: a folder that is already there belongs to someone else.
  do path_ = std::filesystem::temp_directory_path() / ("velumin-" + label + "-" + std::to_string(random()));
  while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace velumin::testing
