#!/bin/bash

# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program under Xvfb with the accessibility bus: atspi_tree.py lists and checks the roles
# and names of every shown control and the event of the prompt box.
#
# Usage: e2e_accessibility.sh PROGRAM WORKBOOK PYTHON
set -u
[ -x "$1" ] && [ -f "$2" ] || { echo "program $1 or workbook $2 not built"; exit 1; }
# A session bus of our own, so that the accessibility bus is ours too.
if [ -z "${VELUMIN_OWN_BUS:-}" ]; then
  VELUMIN_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v -e 'fd limit' -e 'Activating service' -e 'Successfully activated' >&2)
fi
program=$(realpath "$1")
workbook=$(realpath "$2")
python=$3
here=$(dirname "$(realpath "$0")")
source "$here/xvfb_session.sh"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
pids+=($!)
sleep 0.5
mkdir "$work/run"
cp "$workbook" "$work/run/新标准日本语初级词汇表.xls"
(cd "$work/run" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$program") >"$work/run.log" 2>&1 &
app=$!
pids+=($app)
wid=$(window_of $app) || { echo "FAIL: no window"; exit 1; }
sleep 0.5
xdotool windowactivate --sync "$wid" 2>/dev/null
"$python" "$here/atspi_tree.py" $app "$wid"
