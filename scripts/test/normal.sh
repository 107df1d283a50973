#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The normal build with the window (the dev preset): widget tests offscreen, the real program under
# Xvfb and sway, the install tree with its validators, the .deb. Compiler warnings are errors.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

normal_suite() {
  run_suite "normal" "$build" --preset dev
}

[ "${BASH_SOURCE[0]}" != "$0" ] || run_alone normal_suite
