"""Wraps a raw Workbook stream in a minimal version-3 compound file, so xlrd and olefile can read
the writer's output before the C++ compound-file builder exists. Test use only."""
import struct

SECTOR, MINI, CUTOFF = 512, 64, 4096
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def _entry(name, kind, child, start, size):
    raw = name.encode('utf-16-le') + b'\0\0' if name else b''
    e = raw.ljust(64, b'\0') + struct.pack('<HBB', len(raw), kind, 1 if name else 0)
    e += struct.pack('<III', NOSTREAM, NOSTREAM, child) + b'\0' * 16 + b'\0' * 4 + b'\0' * 16
    e += struct.pack('<III', start, size, 0)
    assert len(e) == 128
    return e


def wrap(stream: bytes) -> bytes:
    chains = []  # list of (sector count) allocated in order
    fat = []

    def alloc(nsec, last=END):
        first = len(fat)
        for i in range(nsec):
            fat.append(first + i + 1 if i + 1 < nsec else last)
        return first if nsec else END

    body = b''
    mini = len(stream) < CUTOFF
    if mini:
        nmini = (len(stream) + MINI - 1) // MINI
        container = stream.ljust(nmini * MINI, b'\0')
        csec = (len(container) + SECTOR - 1) // SECTOR
        root_start = alloc(csec)
        body += container.ljust(csec * SECTOR, b'\0')
        minifat = [i + 1 if i + 1 < nmini else END for i in range(nmini)]
        mfbytes = b''.join(struct.pack('<I', x) for x in minifat)
        mfsec = (len(mfbytes) + SECTOR - 1) // SECTOR
        minifat_start = alloc(mfsec)
        body += mfbytes.ljust(mfsec * SECTOR, b'\xff')
        wb_start, root_size = 0, len(container)
    else:
        nsec = (len(stream) + SECTOR - 1) // SECTOR
        wb_start = alloc(nsec)
        body += stream.ljust(nsec * SECTOR, b'\0')
        root_start, root_size, minifat_start, mfsec = END, 0, END, 0
    dir_start = alloc(1)
    body += (_entry('Root Entry', 5, 1, root_start, root_size) + _entry('Workbook', 2, NOSTREAM, wb_start, len(stream))
             + _entry('', 0, NOSTREAM, 0, 0) * 2)
    nfat = 1
    while (len(fat) + nfat) > nfat * 128:
        nfat += 1
    assert nfat <= 109
    fat_first = len(fat)
    fat += [FATSECT] * nfat
    fatbytes = b''.join(struct.pack('<I', x) for x in fat).ljust(nfat * SECTOR, b'\xff')
    header = b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + b'\0' * 16
    header += struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\0' * 6
    header += struct.pack('<IIIIIIIII', 0, nfat, dir_start, 0, CUTOFF, minifat_start, mfsec, END, 0)
    difat = [fat_first + i for i in range(nfat)] + [FREE] * (109 - nfat)
    header += b''.join(struct.pack('<I', x) for x in difat)
    assert len(header) == 512
    return header + body + fatbytes
