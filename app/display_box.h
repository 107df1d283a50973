// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The two display boxes, 编辑框_显示 (the prompt) and 编辑框_显示全部 (the revealed entry): their
// text is kept exactly as the logic wrote it, and each run is drawn in the face of its language.
#include <QString>
#include <vector>

#include "app/language_fonts.h"
#include "core/text.h"

class QTextEdit;
class QWidget;

namespace velumin {

struct LanguageRun {
  int start;
  int length;
  TextLanguage language;
  bool operator==(const LanguageRun&) const = default;
};

// The runs of a revealed entry as the window shows it (line breaks as "\n"): " 假名：" and " 日文："
// fields Japanese; the labels, the brackets, the 词性 and 中文 fields and anything unrecognised
// Chinese. A partly written entry (the reveal writes it line by line) is read as far as it goes.
std::vector<LanguageRun> RevealedEntryRuns(const QString& shown);

// Writes a display box: CR LF become line breaks, each paragraph gets the box's alignment and line
// height, each run its language's face, all in one edit so that the box reports one text change
// (which screen readers read).
void SetDisplayBoxText(QTextEdit* box, const Text& value);
// Exactly the text last written.
Text DisplayBoxText(const QTextEdit* box);

}  // namespace velumin
