// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A display box's text fitted whole into the box: its character height, its wrapping and the place
// of its ink, measured on the glyphs as they are drawn.
#include <QtGlobal>

#include "app/display_fitting.h"

class QFont;
class QPaintDevice;
class QTextBlockFormat;
class QTextDocument;
class QTextEdit;

namespace velumin {

// The text of `document` set at `pixels`, laid out `width` wide (wrapping there when wrapWidth is not
// 0) for the paint device `device` (the box's, whose resolution places the lines), its ink measured
// at the device pixel ratio `ratio` and given in the box's pixels. A layout wider than the width, or
// with more lines than `tallest` rows hold, is returned unmeasured: it does not fit anyway.
InkLayout MeasureInk(const QTextDocument& document, int pixels, int width, int wrapWidth, qreal ratio,
                     QPaintDevice* device, int tallest);

// How `text` (the box's runs in their faces, at any size) fits the box.
DisplayFit FitBoxText(const QTextEdit* box, const QTextDocument& text);

// The box's margins and wrapping for the fit; the characters and lines take the fit's size and
// pitch from the writer of the text. Then ShowFittedText once the text is in.
void LayOutBox(QTextEdit* box, const DisplayFit& fit);
// Scrolls the box to where the fit places the text: a face places its first line lower than its
// ink needs, and a margin cannot be negative.
void ShowFittedText(QTextEdit* box);

// The paragraph format that puts lines of `font` at `pixels` one pixel further apart than the
// characters are high (the ink of one line clears the next), the lines placed as the face places
// them (a fixed line height would move the baseline with the screen's scale).
QTextBlockFormat LinePitch(const QFont& font, int pixels);

}  // namespace velumin
