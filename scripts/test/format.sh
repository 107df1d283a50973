#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The format check: every tracked C and C++ source as .clang-format makes it. It fails naming each
# file that differs; `clang-format -i FILE` mends one.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

format_suite() {
  suite_start=$SECONDS
  echo "=== format: clang-format over every C and C++ source"
  local bad=() f
  while IFS= read -r -d '' f; do
    # Compared with the output, not by --dry-run, which flags a namespace closing comment with a
    # Chinese name that it would leave as it is (clang-format 14).
    clang-format "$f" 2>/dev/null | cmp -s - "$f" || bad+=("$f")
  done < <(git ls-files -z '*.cpp' '*.h' '*.c')
  if [ ${#bad[@]} -eq 0 ]; then
    passed=$((passed + 1))
    summaries+=("format: every C and C++ source formatted ($((SECONDS - suite_start)) s)")
    return
  fi
  echo "not formatted by .clang-format (clang-format -i FILE mends it):"
  printf '  %s\n' "${bad[@]}"
  failed=$((failed + 1))
  status=1
  summaries+=("format: ${#bad[@]} files not formatted")
}

[ "${BASH_SOURCE[0]}" != "$0" ] || run_alone format_suite
