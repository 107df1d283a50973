// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a data source hands back for one field. Consumed at once by ValueToText or ValueToInteger.
#include <cstdint>
#include <variant>

#include "core/text.h"

namespace velumin {

struct Date {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const Date&) const = default;
};

// std::monostate is the empty value (no text, no number).
using FieldValue = std::variant<std::monostate, Text, std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                                float, double, bool, Date>;

}  // namespace velumin
