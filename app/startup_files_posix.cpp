// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The file system of start-up on POSIX systems: it speaks UTF-8, and the path is kept as Text like
// every other text of the program.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/startup.h"
#include "core/encoding.h"

namespace velumin {

namespace {

Text 读当前目录() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) return Text();
  return Utf8ToText(dir.native());
}

// An entry of that name passes, whatever it is (file, directory, even a dangling link): opening it
// is the data source's business, and it says what is wrong.
bool 目录项存在(const Text& 路径) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(TextToUtf8(路径), ec));
}

// ~/Velumin, where velumin-launch (the menu entry) makes the folder and starts the program.
Text 读学习文件夹() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return Text();
  std::string folder = home;
  if (folder.back() != '/') folder += '/';
  return Utf8ToText(folder + "Velumin");
}

}  // namespace

文件系统 真实文件系统() {
  return 文件系统{读当前目录, 目录项存在, "/", 读学习文件夹, "应用程序菜单（“教育”类）中的“Velumin”"};
}

}  // namespace velumin
