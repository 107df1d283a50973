// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The display boxes drawn by the window itself: the text fitted whole into the box (its size,
// wrapping and the place of its ink measured on the glyphs as drawn), the prompt in the face its box
// was given, each line of the revealed entry in the face of its language.
#include <windows.h>

#include <string>

#include "app/display_fitting.h"

namespace velumin {

struct WindowFonts;

// Draws `text` into `dc` over `client` (the box's client area, filled with `background`).
// `prompt`: one face for the whole text, centred; else the revealed entry, left-aligned, whose
// 假名 and 日文 fields are Japanese and the rest Chinese. `promptFont` is the prompt's face.
DisplayFit DrawDisplayText(HDC dc, const RECT& client, HBRUSH background, const std::wstring& text,
                           bool prompt, HFONT promptFont, const WindowFonts& fonts);

}  // namespace velumin
