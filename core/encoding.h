// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The only converters between Text (GB18030) and Unicode. Used at the edges: the window, the SQL
// boundary, the cell reader and, on Windows, the system's wide-character calls. UTF-8 against
// UTF-16 is core/unicode's, whose policy for damaged input this follows.
#include <string>
#include <string_view>

#include "core/text.h"

namespace velumin {

// Damaged input never throws: each byte (or UTF-16 unit) that does not start a valid character
// becomes U+FFFD, and decoding goes on with the next one. Valid input loses nothing in either
// direction, since GB18030 encodes every Unicode scalar value (but for 24 private-use code points
// that it gave up for real characters, which become U+FFFD too).
// The same bytes on every system: the tables are ours, taken from glibc's iconv.
std::string TextToUtf8(std::string_view text);
Text Utf8ToText(std::string_view utf8);

std::u16string TextToUtf16(std::string_view text);
Text Utf16ToText(std::u16string_view utf16);

}  // namespace velumin
