// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Every way a workbook file can be unusable. The engine throws XlsError; what each code means for
// the user is written once, in engine_errors.h (XlsErrorWording, XlsErrorText).
#include <stdexcept>
#include <string>

namespace velumin::xls {

enum class XlsErrorCode {
  Empty,             // zero-length file
  NotCompoundFile,   // no OLE signature: an .xlsx, a CSV or anything else renamed .xls
  Truncated,         // the file ends before what its header or tables promise
  Corrupt,           // cyclic or out-of-range sector chains, directory loops, bad sizes
  NoWorkbookStream,  // a compound file without a Workbook stream
  OldFormat,         // BIFF5 or older (a "Book" stream, or a BOF of another version)
  Encrypted,         // FILEPASS: protected with a password
  BadRecord,         // a record longer than its stream, a lying count, a malformed structure
  NoSheet,           // the sheet the caller asked for is not in the workbook
  Unsupported,       // a valid file that this engine cannot change safely
  Io,                // reading or writing the file failed
  Busy,              // another writer kept the workbook's write lock past our wait
  InUse,             // another program holds the file open and shares it not enough (Excel, WPS)
  TooLarge,          // more text than the engine loads (kTextBudget)
  Changed,           // another program changed the file while we saved: ours was not kept, theirs was
  NotOwner,          // saving would give another user's file a new owner or group
  NoLocks,           // the file system keeps no locks, so no save can keep another writer out
};

class XlsError : public std::runtime_error {
 public:
  XlsError(XlsErrorCode code, const std::string& detail) : std::runtime_error(detail), code_(code) {}
  // `chinese` is the detail in the user's words (UTF-8), where the thrower has them: what() is for
  // developers and stays English, system messages included.
  XlsError(XlsErrorCode code, const std::string& detail, const std::string& chinese)
      : std::runtime_error(detail), code_(code), chinese_(chinese) {}
  XlsErrorCode code() const { return code_; }
  const std::string& chinese_detail() const { return chinese_; }

 private:
  XlsErrorCode code_;
  std::string chinese_;
};

}  // namespace velumin::xls
