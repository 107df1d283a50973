#pragma once
// Strict UTF-8 decoding for the writer and the CSV importer: overlong forms, surrogates and code
// points past U+10FFFF are errors, since Excel would store them as garbage.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velumin::xls::utf8 {

// Offset of the first byte that does not start a valid sequence, or nullopt when all is valid.
std::optional<std::size_t> FirstInvalidByte(std::string_view text);

// UTF-16 code units of a valid UTF-8 text; nullopt when it is not valid.
std::optional<std::u16string> ToUtf16(std::string_view text);

}  // namespace velumin::xls::utf8
