// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Text <-> QString, for the window layer only; both ways go through the one GB18030 converter.
#include <QString>

#include "core/encoding.h"

namespace velumin {

inline QString ToQString(const Text& text) { return QString::fromStdString(TextToUtf8(text)); }
inline Text FromQString(const QString& text) { return Utf8ToText(text.toStdString()); }

}  // namespace velumin
