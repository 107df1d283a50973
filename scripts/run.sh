#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds Velumin (the run preset: build-run/, RelWithDebInfo, no tests) and starts it in build-run/run/,
# a folder holding a copy of the bundled sample workbook (copied once: the words you mark as easily
# forgotten stay marked from one run to the next).
set -euo pipefail
cd "$(dirname "$0")/.."
# Before anything is installed or built: without a display the window cannot open.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start this from a desktop session (or set DISPLAY)." >&2
  exit 1
fi
source scripts/deps.sh
velumin_install_deps

build=${VELUMIN_BUILD_DIR:-build-run}
cmake --preset run -B "$build"
cmake --build "$build" --target velumin velumin_run_folder

cd "$build/run"
exec ../app/velumin
