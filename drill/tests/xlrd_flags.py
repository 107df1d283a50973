# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints "serial<TAB>flag" for every data row of sheet1 as xlrd reads it: an independent reader's
# view of the forgotten-words column after the program changed it.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from velumin_checks import flag_values  # noqa: E402

for serial, value in flag_values(sys.argv[1]):
    print("%d\t%s" % (serial, value))
