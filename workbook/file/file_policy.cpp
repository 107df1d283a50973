// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/file/file_policy.h"

#include <algorithm>

#include "workbook/file/workbook_file.h"

namespace velumin::xls {

// Errors the system reports as the file being in use become XlsErrorCode::InUse, all others Io;
// the message joins `what` with the system's words, and the Chinese text goes alongside.
void IoError(const std::string& what, io::Error error) {
  throw XlsError(io::InUse(error) ? XlsErrorCode::InUse : XlsErrorCode::Io, what + ": " + io::Message(error),
                 io::ChineseMessage(error));
}

void ReadAll(const io::File& file, const std::string& name, std::uint64_t size_hint, ByteBuffer& bytes) {
  // One byte of room past the expected end, so that reaching the end takes no second buffer. The
  // buffer is not zeroed first: only the bytes read are kept.
  bytes.resize(static_cast<std::size_t>(std::min(size_hint, kMaxWorkbookFileBytes)) + 1);
  std::size_t done = 0;
  while (true) {
    // A full buffer grows by half its size, at least 65536 bytes: with a hint of 0 the buffer
    // holds 1 byte, and once that byte is filled it grows to 65537.
    if (done == bytes.size()) bytes.resize(bytes.size() + std::max<std::size_t>(bytes.size() / 2, 65536));
    std::size_t got = 0;
    // Each call asks for at most 2^30 bytes of the free room, however much room there is.
    const std::size_t want = std::min<std::size_t>(bytes.size() - done, 1u << 30);
    if (const io::Error e = Retrying([&] { return io::Read(file, bytes.data() + done, want, got); }))
      IoError("cannot read " + name, e);
    // A read that brings zero bytes marks the end of the file.
    if (got == 0) break;
    done += got;
    // Checked after every read, so a file that grows past the limit while it is read is refused
    // even when its hint was small.
    if (done > kMaxWorkbookFileBytes)
      throw XlsError(XlsErrorCode::Io, name + " is too large to be a workbook");
  }
  // Drops the spare room, leaving exactly the bytes read.
  bytes.resize(done);
}

void WriteAll(const io::File& file, std::span<const std::uint8_t> bytes, const std::string& name) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t wrote = 0;
    const std::size_t want = std::min<std::size_t>(bytes.size() - done, 1u << 30);
    if (const io::Error e = Retrying([&] { return io::Write(file, bytes.data() + done, want, wrote); }))
      IoError("cannot write " + name, e);
    // A call that reports success but takes nothing would make this loop spin forever, so it is
    // refused.
    if (wrote == 0) throw XlsError(XlsErrorCode::Io, "cannot write " + name + ": the system took nothing");
    done += wrote;
  }
}

io::File OpenRegular(const io::Folder& folder, const std::string& name, const std::string& shown,
                     io::Info& info) {
  io::File file;
  // Retrying repeats only interrupted calls; any other failure throws at once.
  if (const io::Error e = Retrying([&] { return io::Open(folder, name, io::OpenMode::Read, file); }))
    IoError("cannot open " + shown, e);
  if (const io::Error e = Retrying([&] { return io::Examine(file, info); }))
    IoError("cannot examine " + shown, e);
  if (info.kind != io::Info::Kind::Regular)
    throw XlsError(XlsErrorCode::Io, shown + " is not a regular file");
  // This is the size at examination; ReadAll checks again against what it actually reads.
  if (info.size > kMaxWorkbookFileBytes)
    throw XlsError(XlsErrorCode::Io, shown + " is too large to be a workbook");
  return file;
}

void RemoveQuietly(const io::Folder& folder, const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const io::Error e = Retrying([&] { return io::Remove(folder, name); });
    // A name that is already gone counts as removed.
    if (!e || io::Missing(e)) return;
  }
}

}  // namespace velumin::xls
