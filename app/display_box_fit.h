// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A display box's text fitted whole into the box: its character height, its wrapping and the place
// of its ink, measured on the glyphs as they are drawn.
#include <QtGlobal>

#include "app/display_fitting.h"

class QTextDocument;
class QTextEdit;

namespace velumin {

// The text of `document` set at `pixels`, laid out `width` wide (wrapping there when wrapWidth is not
// 0), its ink measured at the device pixel ratio `ratio` and given in the box's pixels.
InkLayout MeasureInk(const QTextDocument& document, int pixels, int width, int wrapWidth, qreal ratio);

// How `text` (the box's runs in their faces, at any size) fits the box.
DisplayFit FitBoxText(const QTextEdit* box, const QTextDocument& text);

// The box's margins and wrapping for the fit; the characters and lines take the fit's size and
// pitch from the writer of the text.
void LayOutBox(QTextEdit* box, const DisplayFit& fit);

// Lines one pixel further apart than the characters are high: the ink of one line clears the next.
inline int LinePitch(int pixels) { return pixels + 1; }

}  // namespace velumin
