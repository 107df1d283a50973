// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/odbc/odbc_text.h"

#include <string>

#include "core/encoding.h"

namespace velumin::odbc_text {
namespace {

bool Succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

#ifdef _WIN32
using Unit = SQLWCHAR;  // UTF-16
// On Windows, text crosses the boundary as UTF-16 through the W entry points; VELUMIN_ODBC appends
// W to each call name to pick them.
std::basic_string<Unit> Encode(const Text& text) {
  const std::u16string u16 = TextToUtf16(text);
  return std::basic_string<Unit>(u16.begin(), u16.end());
}
Text Decode(const Unit* units, std::size_t n) { return Utf16ToText(std::u16string(units, units + n)); }
constexpr SQLSMALLINT kCharType = SQL_C_WCHAR;
#define VELUMIN_ODBC(call) call##W
#else
using Unit = SQLCHAR;  // UTF-8
// Elsewhere the narrow entry points are used, and the driver manager is given and returns UTF-8 in
// SQLCHAR units.
std::basic_string<Unit> Encode(const Text& text) {
  const std::string utf8 = TextToUtf8(text);
  return std::basic_string<Unit>(utf8.begin(), utf8.end());
}
Text Decode(const Unit* units, std::size_t n) {
  return Utf8ToText(std::string_view(reinterpret_cast<const char*>(units), n));
}
constexpr SQLSMALLINT kCharType = SQL_C_CHAR;
#define VELUMIN_ODBC(call) call
#endif

// The text before the terminating zero of a buffer the driver filled.
template <std::size_t N>
Text DecodeZ(const Unit (&buffer)[N]) {
  // A buffer with no zero in it is decoded whole, all N units.
  std::size_t n = 0;
  while (n < N && buffer[n] != 0) ++n;
  return Decode(buffer, n);
}

}  // namespace

// Connects with no window and never prompts. The completed connection string that the driver
// writes back is given room for 1024 units but is not used.
SQLRETURN DriverConnect(SQLHDBC dbc, const Text& connection) {
  std::basic_string<Unit> in = Encode(connection);
  Unit completed[1024];
  SQLSMALLINT completed_length = 0;
  return VELUMIN_ODBC(SQLDriverConnect)(dbc, nullptr, in.data(), static_cast<SQLSMALLINT>(in.size()),
                                        completed, sizeof completed / sizeof(Unit), &completed_length,
                                        SQL_DRIVER_NOPROMPT);
}

// The length is passed explicitly, so the statement needs no terminating zero.
SQLRETURN ExecDirect(SQLHSTMT stmt, const Text& statement) {
  std::basic_string<Unit> in = Encode(statement);
  return VELUMIN_ODBC(SQLExecDirect)(stmt, in.data(), static_cast<SQLINTEGER>(in.size()));
}

// Joins up to eight diagnostic records, one per line, each as "[SQLSTATE] message". The loop stops
// at the first record number that does not succeed, and a null handle gives the empty text. state
// holds the five-character SQLSTATE plus its zero.
Text Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  Text out;
  if (handle == SQL_NULL_HANDLE) return out;
  for (SQLSMALLINT i = 1; i <= 8; ++i) {
    Unit state[6] = {};
    SQLINTEGER native = 0;
    Unit message[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r = VELUMIN_ODBC(SQLGetDiagRec)(type, handle, i, state, &native, message,
                                                    sizeof message / sizeof(Unit), &length);
    if (!Succeeded(r)) break;
    if (!out.empty()) out += '\n';
    out += '[' + DecodeZ(state) + "] " + DecodeZ(message);
  }
  return out;
}

// A longer name is cut to what fits in 512 units; size, digits and nullability are read but not
// returned. On failure, name is left untouched.
bool DescribeColumn(SQLHSTMT stmt, SQLUSMALLINT number, Text& name, SQLSMALLINT& type) {
  Unit buffer[512] = {};
  SQLSMALLINT name_length = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  if (!Succeeded(VELUMIN_ODBC(SQLDescribeCol)(stmt, number, buffer, sizeof buffer / sizeof(Unit),
                                              &name_length, &type, &size, &digits, &nullable)))
    return false;
  name = DecodeZ(buffer);
  return true;
}

// While the driver reports truncation, the buffer comes back full except for its terminating zero,
// so all units but the last are kept and SQLGetData is called again for the rest. On Windows the
// buffer is 8192 bytes, which is 4096 UTF-16 units, so a piece that did not fit adds 4095 units.
bool ReadText(SQLHSTMT stmt, SQLUSMALLINT number, Text& out, bool& is_null) {
  std::basic_string<Unit> units;
  is_null = false;
  Unit buffer[4096];
  for (;;) {
    SQLLEN indicator = 0;  // in bytes
    const SQLRETURN r = SQLGetData(stmt, number, kCharType, buffer, sizeof buffer, &indicator);
    if (r == SQL_NO_DATA) break;
    if (!Succeeded(r)) return false;
    if (indicator == SQL_NULL_DATA) {
      is_null = true;
      break;
    }
    // A piece that did not fit fills the buffer but its terminating zero.
    if (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer)) {
      units.append(buffer, sizeof buffer / sizeof(Unit) - 1);
      if (r == SQL_SUCCESS) break;
      continue;
    }
    // indicator counts bytes, so it is divided by the unit size: a final piece of 10 bytes adds 5
    // units on Windows and 10 elsewhere.
    units.append(buffer, static_cast<std::size_t>(indicator) / sizeof(Unit));
    break;
  }
  out = Decode(units.data(), units.size());
  return true;
}

// One step of the driver list: the caller passes SQL_FETCH_FIRST, then SQL_FETCH_NEXT. The
// description is set only on success, and the attribute pairs are fetched but dropped.
SQLRETURN NextDriver(SQLHENV env, SQLUSMALLINT direction, Text& description) {
  Unit buffer[512] = {};
  Unit attributes[2048] = {};
  SQLSMALLINT description_length = 0, attributes_length = 0;
  const SQLRETURN r =
      VELUMIN_ODBC(SQLDrivers)(env, direction, buffer, sizeof buffer / sizeof(Unit), &description_length,
                               attributes, sizeof attributes / sizeof(Unit), &attributes_length);
  if (Succeeded(r)) description = DecodeZ(buffer);
  return r;
}

}  // namespace velumin::odbc_text
