// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// velumin-query: looks into a workbook, checks it, runs one statement through the program's own data
// source, turns a CSV word list into a workbook, or carries the forgotten-words marks to a new list.
// Everything it prints is UTF-8.
#include <iosfwd>
#include <string>
#include <vector>

#include "core/text.h"

namespace velumin::query {

enum class Language { English, Chinese };

// Chinese when the first set of LC_ALL, LC_MESSAGES, LANG starts with "zh"; English otherwise.
Language LanguageFromEnvironment();

// args without the program name. Returns the exit status.
int Run(const std::vector<std::string>& args, Language language, std::ostream& out, std::ostream& err);

// The connection string the window builds for a workbook path (GB18030 in and out).
Text ConnectionStringFor(const Text& path);

}  // namespace velumin::query
