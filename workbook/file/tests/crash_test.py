# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Kills a saving process with SIGKILL at random moments; after each kill the workbook on disk must
be exactly the old or exactly the new version, and olefile must open it. The temporary file and
the lock file a kill may leave are removed by the next save, which must leave nothing beside the
workbook.

usage: crash_test.py DRIVER WORKBOOK TRIALS [SEED]
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import olefile


def main():
    driver, source, trials = sys.argv[1], sys.argv[2], int(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else int(time.time())
    rng = random.Random(seed)
    if not os.path.exists(source):
        print("no workbook at", source)
        return 1
    with tempfile.TemporaryDirectory(prefix="crash-test-") as tmp:
        book = os.path.join(tmp, "book.xls")
        old, new = os.path.join(tmp, "old.img"), os.path.join(tmp, "new.img")
        shutil.copyfile(source, book)
        os.chmod(book, 0o644)
        subprocess.run([driver, "prepare", book, old, new], check=True)
        images = {open(old, "rb").read(): "old", open(new, "rb").read(): "new"}
        seen = {"old": 0, "new": 0}
        saves = 0
        leftovers = 0
        locks = 0
        failures = []
        for trial in range(trials):
            proc = subprocess.Popen([driver, "loop", book, old, new],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # The moment counts from the first finished save, not from the start: a sanitizer build
            # on a busy machine can take longer to start than the whole window.
            first = proc.stdout.readline()
            time.sleep(rng.uniform(0.0, 0.06))
            proc.send_signal(signal.SIGKILL)
            out, err = proc.communicate()
            out = first + out
            if proc.returncode != -signal.SIGKILL:
                failures.append(f"trial {trial}: driver ended by itself ({proc.returncode}): {err.decode()}")
                break
            saves += len(out.split())
            content = open(book, "rb").read()
            state = images.get(content)
            if state is None:
                failures.append(f"trial {trial}: the workbook is neither the old nor the new version")
                break
            seen[state] += 1
            try:
                ole = olefile.OleFileIO(book)
                ole.openstream("Workbook").read()
                ole.close()
            except Exception as e:  # noqa: BLE001 - any failure to open is the finding
                failures.append(f"trial {trial}: olefile cannot open the workbook: {e}")
                break
            left = [n for n in os.listdir(tmp) if n not in ("book.xls", "old.img", "new.img")]
            leftovers += len([n for n in left if n.endswith(".tmp")])
            locks += len([n for n in left if n == ".book.xls.lock"])
            subprocess.run([driver, "loop", book, old, new, "1"], check=True, stdout=subprocess.DEVNULL)
            after = [n for n in os.listdir(tmp) if n not in ("book.xls", "old.img", "new.img")]
            if after:
                failures.append(f"trial {trial}: left beside the workbook after the next save: {after}")
                break
        print(f"seed {seed}: {trials} kills, {saves} saves finished between them; "
              f"workbook found old {seen['old']} times, new {seen['new']} times; "
              f"left by the kills: {leftovers} temporary files, {locks} lock files; "
              f"left after the next save: {'none' if not failures else 'see below'}")
        for f in failures:
            print("FAIL:", f)
        if failures:
            return 1
        if saves == 0 or (trials >= 20 and min(seen.values()) == 0):
            print("FAIL: the kills did not land among saves of both versions")
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
