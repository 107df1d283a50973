#pragma once
// What each way of being unusable means for the user, in one plain-Chinese sentence (GB18030).
#include "core/text.h"
#include "workbook/xls_error.h"

namespace velumin {

Text XlsErrorText(xls::XlsErrorCode code);

}  // namespace velumin
