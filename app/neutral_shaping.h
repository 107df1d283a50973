// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The text shaper (HarfBuzz, under Qt) picks a language's local glyph forms from the process
// locale, and fixes that language the first time it shapes: under zh_CN even a Japanese face draws
// kanji in their Chinese forms. Shaping once under the neutral "C" locale fixes no language, so
// every face draws its own forms and the face of a run decides them.
namespace velumin {

// Call once after the QApplication exists and before any text is laid out.
void UseNeutralShapingLanguage();

}  // namespace velumin
