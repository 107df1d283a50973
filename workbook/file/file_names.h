// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Names of the files the save and the write lock keep beside a workbook, for the file pieces' own use.
// Paths are '/'-separated; on Windows '\\' separates too, and "C:\" or "C:" is a drive's folder.
#include <string>

namespace velumin::xls {

#ifdef _WIN32
inline constexpr const char* kSeparators = "/\\";
#else
inline constexpr const char* kSeparators = "/";
#endif

inline std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kSeparators);
#ifdef _WIN32
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#else
  if (slash == std::string::npos) return ".";
#endif
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

inline std::string BaseOf(const std::string& path) {
  std::size_t slash = path.find_last_of(kSeparators);
#ifdef _WIN32
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') slash = 1;
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "FOLDER/.NAME" + suffix beside the file at `path`: hidden, and short enough for any file system
// however long the workbook's own name is.
inline std::string HiddenNameBeside(const std::string& path, const std::string& suffix) {
  std::string base = BaseOf(path);
  if (base.size() > 200) {
    // Cut at a character's start, so the name stays valid UTF-8.
    std::size_t n = 200;
    while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80) --n;
    base.resize(n);
  }
  std::string folder = FolderOf(path);
  if (folder.find_last_of(kSeparators) != folder.size() - 1 && folder.back() != ':') folder += '/';
  return folder + "." + base + suffix;
}

}  // namespace velumin::xls
