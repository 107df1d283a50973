// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/connection_string.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace velumin {
namespace {

// In the C locale only a to z change, and every other byte, including the bytes of GB18030 text,
// stays as it is.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Only spaces and tabs are trimmed; line breaks stay.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Keys of the Excel driver and of ODBC itself.
constexpr std::array<std::string_view, 20> kKnownKeys = {"DBQ",
                                                         "DRIVER",
                                                         "READONLY",
                                                         "DSN",
                                                         "FILEDSN",
                                                         "SAVEFILE",
                                                         "DEFAULTDIR",
                                                         "DRIVERID",
                                                         "FIL",
                                                         "MAXSCANROWS",
                                                         "UID",
                                                         "PWD",
                                                         "DATABASE",
                                                         "EXCLUSIVE",
                                                         "THREADS",
                                                         "PAGETIMEOUT",
                                                         "MAXBUFFERSIZE",
                                                         "SAFETRANSACTIONS",
                                                         "FIRSTROWHASNAMES",
                                                         "EXTENDED PROPERTIES"};

// True when `piece` (the text between two ';') starts with "KNOWNKEY =".
bool StartsWithKnownKey(std::string_view piece) {
  // A piece with no '=' cannot start with a key; `" readonly = 0"` reads as the key READONLY.
  size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return false;
  std::string key = Upper(Trim(piece.substr(0, eq)));
  return std::find(kKnownKeys.begin(), kKnownKeys.end(), key) != kKnownKeys.end();
}

}  // namespace

// Goes through the text one piece at a time; a key given twice keeps its last value, because each
// one overwrites the map entry.
ConnectionString ConnectionString::Parse(const Text& text) {
  ConnectionString result;
  std::string_view s = text;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t semi = s.find(';', pos);
    size_t eq = s.find('=', pos);
    size_t piece_end = semi == std::string_view::npos ? s.size() : semi;
    // The first '=' lies beyond this piece's ';', as in "abc;DBQ=x", so "abc" is skipped and
    // parsing resumes after its ';'.
    if (eq == std::string_view::npos || eq > piece_end) {  // stray text without '='
      pos = piece_end + 1;
      continue;
    }
    std::string key = Upper(Trim(s.substr(pos, eq - pos)));
    // A piece like "=x" has no key and is dropped.
    if (key.empty()) {
      pos = piece_end + 1;
      continue;
    }
    size_t v = eq + 1;
    while (v < s.size() && (s[v] == ' ' || s[v] == '\t')) ++v;
    // A braced value is kept raw, without trimming; with no closing brace it runs to the end of
    // the text.
    if (v < s.size() && s[v] == '{') {
      std::string value;
      size_t i = v + 1;
      while (i < s.size()) {
        if (s[i] == '}') {
          if (i + 1 < s.size() && s[i + 1] == '}') {
            value.push_back('}');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value.push_back(s[i++]);
      }
      result.values_[key] = value;
      // Anything between the closing brace and the next ';' is dropped: in "DRIVER={a}junk;X=1"
      // the "junk" is lost.
      size_t next = s.find(';', i);
      pos = next == std::string_view::npos ? s.size() : next + 1;
      continue;
    }
    // A plain value runs to the next ';' that starts a known key (for DBQ) or to the next ';'.
    size_t end = piece_end;
    // In "DBQ=C:\a;b\x.xls;DRIVER={d}", the piece "b\x.xls" starts with no known key, so the value
    // grows to "C:\a;b\x.xls"; the piece after it starts with DRIVER, so the value stops there.
    if (key == "DBQ") {
      while (end < s.size()) {
        // `end` is at a ';' here, so the search for the next one starts just past it.
        size_t next = s.find(';', end + 1);
        size_t next_end = next == std::string_view::npos ? s.size() : next;
        std::string_view following = s.substr(end + 1, next_end - end - 1);
        // An empty piece also ends the value, so "DBQ=a;;b" gives "a" and a trailing ';' adds
        // nothing.
        if (Trim(following).empty() || StartsWithKnownKey(following)) break;
        end = next_end;
      }
    }
    // A plain value is trimmed of blanks, unlike a braced one.
    result.values_[key] = std::string(Trim(s.substr(v, end - v)));
    pos = end + 1;
  }
  return result;
}

// The key is upper-cased to match the stored keys, so "dbq" finds DBQ.
std::optional<Text> ConnectionString::Get(const std::string& key) const {
  auto it = values_.find(Upper(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// With no READONLY key the source is read-only; only 0, FALSE, NO or OFF (any case, blanks
// trimmed) make it writable, and any other value, such as "1", keeps it read-only.
bool ConnectionString::ReadOnly() const {
  auto value = Get("READONLY");
  if (!value) return true;
  std::string v = Upper(Trim(*value));
  return !(v == "0" || v == "FALSE" || v == "NO" || v == "OFF");
}

}  // namespace velumin
