# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The running program as the end-to-end tests that read its accessibility tree meet it: its AT-SPI
application and its window, both found by the program's process."""
import os
import subprocess
import time

import pyatspi
from e2e_support import start, wait_for, xdo


def application_of(pid):
    """The AT-SPI application of process `pid`, or None while it has not registered."""
    for a in pyatspi.Registry.getDesktop(0):
        try:
            if a is not None and a.get_process_id() == pid:
                return a
        except Exception:
            pass  # an application that ended while the desktop was walked
    return None


class RunningVelumin:
    """One run of `program` in `folder`, with its window (`wid`) and its accessibility tree (`app`)."""

    def __init__(self, program, folder):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.folder = folder
        self.process = start([program], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wid = wait_for(lambda: xdo("search", "--onlyvisible", "--pid", self.process.pid, "--name", "^Velumin$"))
        if not self.wid:
            raise RuntimeError("no Velumin window")
        self.app = wait_for(lambda: application_of(self.process.pid))
        if not self.app:
            raise RuntimeError("Velumin not in the accessibility tree")
        time.sleep(0.5)
        self.activate()

    def activate(self):
        xdo("windowactivate", "--sync", self.wid)
        time.sleep(0.3)
