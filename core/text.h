// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Text: the program's string type. A byte string in GB18030, which is byte-identical to GBK for every
// GBK character and can still hold anything outside it. "Holds nothing" and "empty" are the same value.
#include <string>

namespace velumin {

using Text = std::string;

}  // namespace velumin
