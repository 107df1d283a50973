// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <iostream>

#include "workbook/query/query_tool.h"

int main(int argc, char** argv) {
  // The ODBC driver manager converts text through the process locale: make its character type
  // UTF-8, as the window program does.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  std::vector<std::string> args(argv + 1, argv + argc);
  int status = velumin::query::Run(args, velumin::query::LanguageFromEnvironment(), std::cout, std::cerr);
  std::cout.flush();
  return status;
}
