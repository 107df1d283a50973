// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Runs a helper program, most often a Python check, with its arguments passed as they are: no shell
// reads them, so paths with blanks, quotes or Chinese need no quoting.
#include <filesystem>
#include <string>
#include <vector>

namespace velumin::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when it could not start or did not exit by itself
  std::string output;  // standard output and standard error together
};

// `args[0]` is the program (a path, or a name looked up on PATH). The Windows build's tests run under
// Wine, where no Linux program can be started: there it always fails.
ProgramResult RunProgram(const std::vector<std::string>& args);

// The tests' Python (VELUMIN_PYTHON) on `script` with `args`.
ProgramResult RunPython(const std::filesystem::path& script, const std::vector<std::string>& args);

}  // namespace velumin::testing
