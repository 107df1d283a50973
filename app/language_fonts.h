// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The faces that draw Japanese and Chinese text in their own glyph forms, chosen through fontconfig
// by language rather than by family name, so that whichever Japanese face is installed is used.
#include <QFont>
#include <QString>

#include "drill/prompt_language.h"

struct _FcConfig;

namespace velumin {

// fontconfig's language tag: "ja" or "zh-cn".
const char* FontconfigLanguage(TextLanguage language);

// The family fontconfig prefers for the language among the faces that cover it, or an empty string
// when no installed face does. config nullptr: the process's current configuration.
QString FamilyForLanguage(const char* fontconfigLanguage, _FcConfig* config = nullptr);

// base with the language's face first, looked up once per process; base unchanged when there is none.
QFont LanguageFont(const QFont& base, TextLanguage language);

}  // namespace velumin
