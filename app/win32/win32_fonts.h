// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window's fonts: the system's default GUI font where it can show the captions, else an
// installed Chinese face; the draw-count box's 16-pixel font; and the display boxes' 27-pixel fonts,
// one in a Japanese face and one in a Chinese face, so each text is drawn in its own glyph forms.
#include <windows.h>

#include <string>

namespace velumin {

// Character height of the display boxes' fonts.
inline constexpr int kDisplayFontPixels = 27;

struct WindowFonts {
  HFONT gui = nullptr;
  HFONT drawCount = nullptr;
  HFONT displayJapanese = nullptr;
  HFONT displayChinese = nullptr;

  WindowFonts() = default;
  WindowFonts(const WindowFonts&) = delete;
  WindowFonts& operator=(const WindowFonts&) = delete;
  WindowFonts(WindowFonts&& other) noexcept;
  WindowFonts& operator=(WindowFonts&& other) noexcept;
  ~WindowFonts();
};

// `captions`: every character the controls show in the GUI font.
WindowFonts ChooseWindowFonts(const std::wstring& captions);

// The face a font resolves to, as the system reports it.
std::wstring FaceOf(HFONT font);

// Whether `font` has a glyph of its own for every character of `text` (control characters aside).
bool FontCovers(HFONT font, const std::wstring& text);

}  // namespace velumin
