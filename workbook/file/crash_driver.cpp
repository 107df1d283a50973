// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves a workbook over and over so that a test can kill it at random moments:
//   crash_driver prepare WORKBOOK OLD NEW   writes the workbook as it is (OLD) and with its Workbook
//                                           stream changed (NEW); the two turn into each other
//   crash_driver loop WORKBOOK OLD NEW [N]  takes the write lock, reads the workbook, swaps its
//                                           Workbook stream for the other version's and saves, as
//                                           the data source does, N times or until killed; prints
//                                           the number of finished saves after each one
#include <cstdio>
#include <cstring>
#include <string>

#include "workbook/cfb/compound_file.h"
#include "workbook/file/whole_file.h"
#include "workbook/file/workbook_file.h"
#include "workbook/file/write_lock.h"

using velumin::xls::CompoundFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The changed version: the stream plus a block that is easy to spot and spans several sectors.
Bytes Changed(const Bytes& workbook) {
  Bytes out = workbook;
  const std::string mark = "VELUMIN CRASH TEST ";
  for (int i = 0; i < 300; ++i) out.insert(out.end(), mark.begin(), mark.end());
  return out;
}

int Prepare(const std::string& workbook, const std::string& old_path, const std::string& new_path) {
  const velumin::xls::ByteBuffer read = velumin::xls::ReadFileSnapshot(workbook).bytes;
  const Bytes old_image(read.begin(), read.end());
  const CompoundFile old_file = CompoundFile::Parse(old_image);
  const Bytes stream = old_file.ReadStream("Workbook");
  const Bytes new_image = old_file.WithStreamReplaced("Workbook", Changed(stream));
  if (CompoundFile::Parse(new_image).WithStreamReplaced("Workbook", stream) != old_image) {
    std::fprintf(stderr, "changing the stream back does not give the old file: pick another workbook\n");
    return 4;
  }
  velumin::xls::WriteWholeFile(old_path, old_image);
  velumin::xls::WriteWholeFile(new_path, new_image);
  return 0;
}

int Loop(const std::string& workbook, const std::string& old_path, const std::string& new_path, long count) {
  const Bytes old_stream = CompoundFile::Parse(velumin::xls::ReadWholeFile(old_path)).ReadStream("Workbook");
  const Bytes new_stream = CompoundFile::Parse(velumin::xls::ReadWholeFile(new_path)).ReadStream("Workbook");
  const velumin::xls::WorkbookFile book(workbook);
  for (long done = 0; count < 0 || done < count;) {
    const velumin::xls::WriteLock lock(book);
    velumin::xls::FileSnapshot snapshot;
    book.Read(snapshot);
    const CompoundFile file = CompoundFile::Parse(snapshot.bytes);
    const Bytes stream = file.ReadStream("Workbook");
    const Bytes* next = stream == old_stream ? &new_stream : stream == new_stream ? &old_stream : nullptr;
    if (!next) {
      std::fprintf(stderr, "the workbook holds neither version\n");
      return 3;
    }
    book.Save(file.WithStreamReplaced("Workbook", *next), &snapshot.fingerprint);
    std::printf("%ld\n", ++done);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "prepare") == 0) return Prepare(argv[2], argv[3], argv[4]);
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "loop") == 0)
      return Loop(argv[2], argv[3], argv[4], argc == 6 ? std::stol(argv[5]) : -1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: crash_driver prepare|loop WORKBOOK OLD NEW [N]\n");
  return 1;
}
