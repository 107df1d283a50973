#pragma once
// Names of the files the save and the write lock keep beside a workbook, for the file pieces' own use.
// Paths are '/'-separated here; a Windows implementation splits at '\\' too.
#include <string>

namespace velumin::xls {

inline std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

inline std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "FOLDER/.NAME" + suffix beside the file at `path`: hidden, and short enough for any file system
// however long the workbook's own name is.
inline std::string HiddenNameBeside(const std::string& path, const std::string& suffix) {
  std::string base = BaseOf(path);
  if (base.size() > 200) base.resize(200);
  return FolderOf(path) + "/." + base + suffix;
}

}  // namespace velumin::xls
