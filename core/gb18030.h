// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One GB18030 character at a time, from our own tables (the same bytes as glibc's iconv on every
// system: Windows' code page 54936 is missing under Wine and lacks nothing we could rely on).
#include <string>
#include <string_view>

namespace velumin::gb18030 {

struct Decoded {
  char32_t code_point = 0;
  int length = 0;  // bytes taken: 1, 2 or 4; 0 when `in` does not start with a character
};

// The character at the start of `in`.
Decoded DecodeOne(std::string_view in);

// Appends the bytes of a Unicode scalar value; false (nothing appended) for the few private-use
// code points GB18030 has given up, for surrogates and for values beyond U+10FFFF.
bool EncodeOne(char32_t code_point, std::string& out);

}  // namespace velumin::gb18030
