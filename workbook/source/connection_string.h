// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The ODBC-style connection string: "KEY=value;KEY={value};...". Keys compare case-insensitively.
#include <map>
#include <optional>
#include <string>

#include "core/text.h"

namespace velumin {

class ConnectionString {
 public:
  // Values in braces may hold ';' ("}}" stands for '}'). A plain value that holds a ';' is kept
  // whole as long as what follows the ';' does not start with a key we know: start-up inserts the
  // workbook path unquoted, and a folder name may contain ';' or '='.
  static ConnectionString Parse(const Text& text);

  // The value of a key (any case), trimmed of surrounding blanks unless it was in braces.
  std::optional<Text> Get(const std::string& key) const;

  // DBQ: the workbook path, GB18030 as given.
  Text Path() const { return Get("DBQ").value_or(Text()); }
  // DRIVER without its braces.
  Text Driver() const { return Get("DRIVER").value_or(Text()); }
  // The Excel driver opens read-only unless told ReadOnly=0 (False, No, Off).
  bool ReadOnly() const;

 private:
  std::map<std::string, Text> values_;  // keys upper-cased
};

}  // namespace velumin
