// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/neutral_shaping.h"

#include <QFont>
#include <QTextLayout>
#include <clocale>
#include <string>

namespace velumin {

void UseNeutralShapingLanguage() {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  // laying out one line shapes it: the shaper takes its default language now
  QTextLayout layout(QStringLiteral("骨"), QFont());
  layout.beginLayout();
  layout.createLine().setLineWidth(100);
  layout.endLayout();
  static_cast<void>(layout.glyphRuns());
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace velumin
