// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The lesson boxes (编辑框_课文起, 编辑框_课文止): a short-integer input filter, the tidy-up when the
// box loses the focus, and the spin arrows that step through lessons 1 to 48 in a ring.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/text.h"

namespace velumin {

// Typing: control characters (below 32), "-" and the digits pass; every other character is dropped.
bool 课文框接受字符(char32_t 字符);

// The value of the text's leading number: white space, an optional sign, decimal digits; 0 without
// digits. Not clamped (saturates far beyond the short range instead of overflowing).
std::int64_t 课文框数值(const Text& 文本);

// Focus-out: the leading number clamped to -32768..32767 in plain decimal, 0 as the empty text.
// nullopt when that is what the box already holds (then nothing is rewritten).
std::optional<Text> 课文框规范化(const Text& 文本);

// Where the caret goes after a rewrite: where the selection started, inside the new text.
std::size_t 规范化后光标(std::size_t 选区起点, const Text& 新文本);

enum class 步进方向 { 向上, 向下 };

// Spin arrows: up adds 1 and wraps to 1, down subtracts 1 and wraps to 48, whenever the result
// leaves 1..48.
Text 课文框步进(const Text& 文本, 步进方向 方向);

}  // namespace velumin
