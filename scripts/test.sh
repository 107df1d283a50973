#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds Velumin and runs every test: the normal build with the window (widget tests offscreen, the
# real program under Xvfb, the install tree and the .deb), then a second build with AddressSanitizer +
# UBSan and no GUI, then the Windows build under Wine (scripts/windows.sh; VELUMIN_WINDOWS=0 leaves it
# out). Compiler warnings are errors here.
#
# Each job also runs alone: scripts/test/format.sh, normal.sh, sanitizers.sh, packager.sh, windows.sh.
set -uo pipefail
source "$(dirname "$0")/test/lib.sh"
source scripts/test/format.sh
source scripts/test/normal.sh
source scripts/test/sanitizers.sh
source scripts/test/packager.sh
source scripts/test/windows.sh
velumin_install_deps || { echo "installing the packages failed"; exit 1; }

# Our own builds stay warning-free (the presets of CMakePresets.json); a user's build (no such
# option) never stops at a warning.
format_suite
normal_suite
sanitizers_suite
packager_suite
[ "${VELUMIN_WINDOWS:-1}" = 0 ] || windows_suite
summary
exit $status
