# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Independent view of a compound file, through olefile, for the container tests.

  ole_check.py list FILE [all]
      one line per root-level stream (with "all", every stream, path parts joined by "/"):
      hex(UTF-8 name) size crc32
  ole_check.py preserved ORIGINAL NEW STREAM
      checks that NEW keeps, at the same file positions, the bytes of every other stream of
      ORIGINAL, every other directory entry and the header fields that describe nothing else;
      prints each difference, exit status 1 when there is one
"""
import sys
import zlib

import olefile

ENDOFCHAIN = 0xFFFFFFFE


def chain(table, start):
    out, seen = [], set()
    while start < len(table) and start not in seen and start != ENDOFCHAIN:
        seen.add(start)
        out.append(start)
        start = table[start]
    return out


def list_streams(path, nested):
    ole = olefile.OleFileIO(path)
    for entry in ole.listdir(streams=True, storages=False):
        if len(entry) != 1 and not nested:
            continue
        data = ole.openstream(entry).read()
        print("/".join(entry).encode("utf-8").hex(), len(data), zlib.crc32(data) & 0xFFFFFFFF)


def preserved(original_path, new_path, target):
    original = open(original_path, "rb").read()
    new = open(new_path, "rb").read()
    ole = olefile.OleFileIO(original_path)
    olefile.OleFileIO(new_path)  # the result must open
    ss = ole.sectorsize
    if ole.minifat is None:
        ole.loadminifat()
    mini_chain = chain(ole.fat, ole.root.isectStart)
    problems = []

    def same(offset, length, what):
        if original[offset:offset + length] != new[offset:offset + length]:
            problems.append(f"{what}: bytes at {offset}+{length} changed")

    for entry in ole.direntries:
        if entry is None or entry.entry_type != olefile.STGTY_STREAM or entry.size == 0:
            continue
        if entry.name == target and ole.direntries[0].sid_child is not None and entry in ole.root.kids:
            continue
        left = entry.size
        if entry.size < ole.minisectorcutoff:
            for m in chain(ole.minifat, entry.isectStart):
                pos = m * 64
                sector = mini_chain[pos // ss]
                n = min(64, left)
                same((sector + 1) * ss + pos % ss, n, entry.name)
                left -= n
        else:
            for s in chain(ole.fat, entry.isectStart):
                n = min(ss, left)
                same((s + 1) * ss, n, entry.name)
                left -= n
                if left <= 0:
                    break

    dir_chain = chain(ole.fat, ole.first_dir_sector)
    for entry in ole.direntries:
        if entry is None:
            continue
        pos = entry.sid * 128
        offset = (dir_chain[pos // ss] + 1) * ss + pos % ss
        changing = entry.sid == 0 or (entry.name == target and entry in ole.root.kids)
        same(offset, 116 if changing else 128, "directory entry " + repr(entry.name))

    same(0, 44, "header")
    same(48, 12, "header")
    same(76, 4 * min(ole.num_fat_sectors, 109), "header allocation index")
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "list":
        list_streams(sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == "all")
    elif sys.argv[1] == "preserved":
        sys.exit(preserved(sys.argv[2], sys.argv[3], sys.argv[4]))
    else:
        sys.exit("unknown mode")
