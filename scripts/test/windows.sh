#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows build under Wine, through scripts/windows.sh, counted as the other suites are.
# VELUMIN_WINDOWS=0 leaves it out of scripts/test.sh.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

windows_suite() {
  suite_start=$SECONDS
  mkdir -p build-windows
  # On its own, as the README offers it: it builds its own Linux velumin-query (the release preset).
  VELUMIN_JOBS=$jobs bash scripts/windows.sh 2>&1 |
    tee build-windows/test.log
  count_suite "windows (Wine)" "${PIPESTATUS[0]}" build-windows/test.log build-windows/ctest-junit.xml
}

[ "${BASH_SOURCE[0]}" != "$0" ] || run_alone windows_suite
