// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whole files in one go, the same on every system: the calls they make are file_io.h's.
#include "workbook/file/whole_file.h"

#include <string>

#include "workbook/file/file_names.h"
#include "workbook/file/file_policy.h"
#include "workbook/file/workbook_file.h"

namespace velumin::xls {

namespace {

// UTF-8, as file_io.h takes paths on every system.
std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// Opens the folder that holds `path`, retrying as Retrying allows. A failure is reported as one to
// create `path`, since only the two writers below call it.
io::Folder OpenFolderOf(const std::string& path) {
  io::Folder folder;
  const std::string name = FolderOf(path);
  if (const io::Error e = Retrying([&] { return io::OpenFolder(name, folder); }))
    IoError("cannot create " + path, e);
  return folder;
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  const std::string name = Utf8Name(path);
  std::string real;
  // Resolves links first, so the folder opened next and the base name opened in it belong to the
  // file the path leads to, not to a link.
  if (const io::Error e = Retrying([&] { return io::FinalPath(name, real); }))
    IoError("cannot open " + name, e);
  io::Folder folder;
  if (const io::Error e = Retrying([&] { return io::OpenFolder(FolderOf(real), folder); }))
    IoError("cannot open " + name, e);
  io::Info info;
  // `name` as the caller gave it is kept for messages, and `info.size` becomes the starting size
  // of the read buffer.
  const io::File file = OpenRegular(folder, BaseOf(real), name, info);
  ByteBuffer bytes;
  ReadAll(file, name, info.size, bytes);
  return {bytes.begin(), bytes.end()};
}

void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = Utf8Name(path);
  const io::Folder folder = OpenFolderOf(name);
  const std::string base = BaseOf(name);
  io::File file;
  // A new name only: a link there is refused like any existing name.
  if (const io::Error e = Retrying([&] { return io::Open(folder, base, io::OpenMode::NewFile, file); }))
    IoError((io::Exists(e) ? "will not overwrite " : "cannot create ") + name, e);
  try {
    WriteAll(file, bytes, name);
    if (const io::Error e = Retrying([&] { return io::Flush(file); })) IoError("cannot write " + name, e);
    // An error that Interrupted reports for the close is not taken as a failed write.
    if (const io::Error e = io::Close(file); e && !io::Interrupted(e)) IoError("cannot write " + name, e);
  } catch (...) {
    // Closes the handle before removing the file. NewFile opens it sharing nothing on Windows, so
    // the removal would otherwise be refused. The error is then rethrown unchanged.
    file = io::File();
    RemoveQuietly(folder, base);
    throw;
  }
}

void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = Utf8Name(path);
  const io::Folder folder = OpenFolderOf(name);
  // Rewrite creates or truncates in place. There is no flush and no removal on failure, so a
  // partial file can stay behind.
  io::File file;
  if (const io::Error e =
          Retrying([&] { return io::Open(folder, BaseOf(name), io::OpenMode::Rewrite, file); }))
    IoError("cannot create " + name, e);
  WriteAll(file, bytes, name);
  if (const io::Error e = io::Close(file); e && !io::Interrupted(e)) IoError("cannot write " + name, e);
}

}  // namespace velumin::xls
