#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# A build with AddressSanitizer and UBSan and no window (the sanitize preset), every test.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

sanitizers_suite() {
  run_suite "sanitizers" "$build-sanitize" --preset sanitize
}

[ "${BASH_SOURCE[0]}" != "$0" ] || run_alone sanitizers_suite
