// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The language a prompt is written in, which decides the face it is drawn in: the written form
// (kanji) reads as Japanese and the meaning as Chinese, and the two share many characters, so the
// caption of 标签_显示类型 has to tell them apart.
#include "core/text.h"

namespace velumin {

enum class TextLanguage { Japanese, Chinese };

// Kana make a prompt Japanese whatever the caption (the mixed display falls back to the kana under
// the caption 中文); otherwise the caption 中文 makes it Chinese. Both texts as the logic wrote them.
TextLanguage 提示语言(const Text& 显示类型, const Text& 提示);

}  // namespace velumin
