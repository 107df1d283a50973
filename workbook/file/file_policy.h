// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the file pieces share on top of the calls of file_io.h: errors as XlsError(Io) in the
// system's words, interrupted calls retried, whole reads and writes however short each call falls.
// Not for use outside workbook/file.
#include <span>
#include <string>
#include <vector>

#include "workbook/file/background_removal.h"
#include "workbook/file/file_io.h"
#include "workbook/file/workbook_file.h"
#include "workbook/xls_error.h"

namespace velumin::xls {

[[noreturn]] void IoError(const std::string& what, io::Error error);

// The call again while the system says it was interrupted.
template <class Call>
io::Error Retrying(Call call) {
  io::Error e;
  do e = call();
  while (io::Interrupted(e));
  return e;
}

// The whole open file into bytes, whose storage is reused. The size hint only sizes the buffer:
// the bytes actually read decide. Refuses more than kMaxWorkbookFileBytes; `name` names the file
// in errors.
void ReadAll(const io::File& file, const std::string& name, std::uint64_t size_hint, ByteBuffer& bytes);
void WriteAll(const io::File& file, std::span<const std::uint8_t> bytes, const std::string& name);

// Opens a file for reading and refuses anything but a regular file of workbook size.
io::File OpenRegular(const io::Folder& folder, const std::string& name, const std::string& shown,
                     io::Info& info);

// Removes name from folder; a failure is tried once more, and what still fails is left for the
// next save to remove. Never fails.
void RemoveQuietly(const io::Folder& folder, const std::string& name);

// What an open workbook holds: its real file's folder, and the removal of the versions its saves
// replaced (declared after the folder: it finishes before the folder closes).
struct WorkbookFile::Held {
  io::Folder folder;
  BackgroundRemoval old_versions{folder};
};

}  // namespace velumin::xls
