// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Builds the controls of the catalogue as Win32 child windows: group boxes as the parents of their
// controls, each control with its style, font and state at start, and the Tab order.
#include <windows.h>

#include "app/win32/win32_controls.h"
#include "app/win32/win32_fonts.h"

namespace velumin {

// Control k of the catalogue (0-based) gets the identifier firstControlId + k, the arrows of a
// lesson box firstSpinId + k. Every control is registered with `controls` under its name.
void BuildControls(HWND window, const WindowFonts& fonts, Win32Controls& controls, int firstControlId,
                   int firstSpinId);

// Moves a display box's lines so that they sit in the box in the face it has now.
void FitLines(HWND box);

}  // namespace velumin
