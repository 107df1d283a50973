// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What each way of being unusable means for the user, in one plain-Chinese sentence (GB18030).
#include "core/text.h"
#include "workbook/xls_error.h"

namespace velumin {

Text XlsErrorText(xls::XlsErrorCode code);

}  // namespace velumin
