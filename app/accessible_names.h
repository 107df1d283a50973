// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What screen readers announce for the window's controls: the caption of labels, buttons, radio
// buttons and check boxes as one phrase, an own name for every edit box, spin arrow and label that
// starts empty (without one they are announced with the title of their group box).
#include <QString>

class QLabel;
class QWidget;

namespace velumin {

// A caption as it is spoken: mnemonic markers dropped, a two-line caption joined into one phrase.
QString SpokenCaption(const QString& caption);

// Names every control of the built window.
void NameControlsForAccessibility(QWidget* window);

// After a label's text is written: a label left empty keeps its own name, a label with text is
// announced by its text.
void RenameLabelForAccessibility(QLabel* label);

}  // namespace velumin
