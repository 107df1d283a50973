#pragma once
// The only converters between Text (GB18030) and Unicode. Used at the edges: the window, the SQL
// boundary and the cell reader.
#include <string>
#include <string_view>

#include "core/text.h"

namespace velumin {

// Damaged input never throws: each undecodable byte becomes U+FFFD. Valid input loses nothing in
// either direction, since GB18030 encodes every Unicode scalar value.
std::string TextToUtf8(std::string_view text);
Text Utf8ToText(std::string_view utf8);

}  // namespace velumin
