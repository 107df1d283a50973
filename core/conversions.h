// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The shared conversions between numbers, field values and Text. All are locale-independent:
// the window toolkit sets the process locale, and a decimal comma must never reach a statement.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/field_value.h"
#include "core/text.h"

namespace velumin {

// Integers in plain decimal; reals as printf's "%.13g" writes them in the C locale.
Text NumberToText(std::int64_t number);
Text NumberToText(std::int32_t number);
Text NumberToText(double number);

// `parts` with `separator` between them, and `s` in double quotes: for sentences in any encoding.
std::string Join(const std::vector<std::string>& parts, std::string_view separator);
std::string Quoted(std::string_view s);

// Full-width ASCII (A3 A1..A3 FE) and the full-width space (A1 A1) become ASCII first, character by
// character; then the leading number is read like atof: white space, sign, digits, point, exponent.
// No leading number gives 0. Overflow gives +-HUGE_VAL, as atof does.
double TextToNumber(const Text& text);

Text ValueToText(const FieldValue& value);

// The integer reading of a value, or nullopt for text, boolean, date and the empty value.
// Reals are truncated toward zero; out-of-range reals, NaN and infinities have no reading.
std::optional<std::int32_t> ValueToInteger(const FieldValue& value);

}  // namespace velumin
