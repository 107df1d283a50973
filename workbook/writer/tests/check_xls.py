# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Independent check of a written .xls: xlrd must read every cell as expected, olefile must see one
Workbook stream, and the record structure must be what Excel readers rely on (BOUNDSHEET
positions, SST/CONTINUE/EXTSST, INDEX/DBCELL offsets, ROW and DIMENSIONS ranges, RK when exact).

usage: check_xls.py FILE EXPECTED.json
EXPECTED.json: {"sst": bool, "index": bool, "expect_split": bool,
                "sheets": [{"name": str, "rows": [[null | str | {"n": "<hex of the double's bits>"}]]}]}
Exit 0 and "OK ..." when all holds, 1 with the first fault otherwise."""
import io
import json
import struct
import sys

import olefile
import xlrd


class Fault(Exception):
    pass


def need(cond, msg):
    if not cond:
        raise Fault(msg)


def number(cell):
    return struct.unpack('<d', int(cell['n'], 16).to_bytes(8, 'little'))[0]


def bits(x):
    return struct.pack('<d', x)


def rk_decode(rk):
    if rk & 2:
        v = float(struct.unpack('<i', struct.pack('<I', rk))[0] >> 2)
    else:
        v = struct.unpack('<d', struct.pack('<Q', (rk & 0xFFFFFFFC) << 32))[0]
    return v / 100 if rk & 1 else v


def rk_possible(v):
    cands = []
    for scaled, flag in ((v, 0), (v * 100, 1)):
        if -(1 << 29) <= scaled < (1 << 29) and scaled == int(scaled):
            cands.append(((int(scaled) << 2) & 0xFFFFFFFF) | 2 | flag)
        cands.append((struct.unpack('<Q', bits(scaled))[0] >> 32) & 0xFFFFFFFC | flag)
    return any(bits(rk_decode(c)) == bits(v) for c in cands)


def records(data):
    out, pos = [], 0
    while pos < len(data):
        need(pos + 4 <= len(data), f'truncated record header at {pos}')
        rid, ln = struct.unpack_from('<HH', data, pos)
        need(ln <= 8224, f'record {rid:#06x} at {pos} is {ln} bytes long')
        need(pos + 4 + ln <= len(data), f'record {rid:#06x} at {pos} runs past the stream')
        out.append((pos, rid, data[pos + 4:pos + 4 + ln]))
        pos += 4 + ln
    return out


def parse_sst(recs, i):
    """Strings of the SST starting at recs[i], with their stream positions and split counts."""
    parts = [recs[i]]
    j = i + 1
    while j < len(recs) and recs[j][1] == 0x003C:
        parts.append(recs[j])
        j += 1
    total, unique = struct.unpack_from('<II', parts[0][2], 0)
    strings, starts, splits = [], [], {False: 0, True: 0}
    p, off = 0, 8

    def left():
        return len(parts[p][2]) - off
    while True:
        if left() == 0:
            if p + 1 == len(parts):
                break
            p, off = p + 1, 0
        need(left() >= 3, f'string header split across records (string {len(strings)})')
        pos, data = parts[p][0], parts[p][2]
        starts.append((pos + 4 + off, pos))
        cch, flags = struct.unpack_from('<HB', data, off)
        need(flags & ~1 == 0, f'unexpected string flags {flags:#x}')
        off += 3
        units = []
        wide = flags & 1
        while len(units) < cch:
            if left() == 0:
                need(p + 1 < len(parts), 'SST ends inside a string')
                need(units, f'string {len(strings)} has no character after its header in its record')
                need(not 0xD800 <= units[-1] < 0xDC00, 'a surrogate pair split across records')
                p, off = p + 1, 0
                splits[bool(wide)] += 1
                wide = parts[p][2][off] & 1
                off += 1
            data = parts[p][2]
            unit = 2 if wide else 1
            n = min(cch - len(units), left() // unit)
            need(n > 0, f'no whole character where string {len(strings)} continues')
            seg = data[off:off + n * unit]
            units += struct.unpack(f'<{n}H', seg) if wide else list(seg)
            off += n * unit
        strings.append(struct.pack(f'<{len(units)}H', *units).decode('utf-16-le'))
    return total, unique, strings, starts, splits, j


def check(path, expected):
    blob = open(path, 'rb').read()
    ole = olefile.OleFileIO(io.BytesIO(blob))
    need(ole.listdir() == [['Workbook']], f'streams: {ole.listdir()}')
    stream = ole.openstream('Workbook').read()
    recs = records(stream)
    at = {pos: k for k, (pos, _, _) in enumerate(recs)}

    # ---- globals
    need(recs[0][1] == 0x0809 and struct.unpack_from('<HH', recs[0][2]) == (0x0600, 0x0005), 'globals BOF')
    k = 0
    fonts, xfs, styles, sheets, sst_at, extsst = 0, [], [], [], None, None
    codepage = None
    while recs[k][1] != 0x000A:
        pos, rid, data = recs[k]
        if rid == 0x0042:
            codepage = struct.unpack('<H', data)[0]
        elif rid == 0x0031:
            fonts += 1
        elif rid == 0x00E0:
            need(len(data) == 20, 'XF size')
            xfs.append(struct.unpack_from('<HHH', data))
        elif rid == 0x0293:
            styles.append(struct.unpack_from('<H', data)[0] & 0x0FFF)
        elif rid == 0x0085:
            lb, _, _, cch, fl = struct.unpack_from('<IBBBB', data)
            name = data[8:8 + cch * 2].decode('utf-16-le') if fl & 1 else data[8:8 + cch].decode('latin-1')
            sheets.append((lb, name))
        elif rid == 0x00FC:
            sst_at = k
        elif rid == 0x00FF:
            extsst = data
        k += 1
    need(codepage == 1200, f'CODEPAGE {codepage}')
    need(fonts >= 5, f'{fonts} FONT records')
    need(len(xfs) == 21, f'{len(xfs)} XF records')
    for i, (font, fmt, flags) in enumerate(xfs):
        need(font != 4 and (font < 4 or font - 1 < fonts), f'XF {i} names font {font}')
        need(bool(flags & 4) == (i != 15), f'XF {i} style flag')
    need(all(xfs[s][2] & 4 for s in styles), 'STYLE names a cell XF')
    need([n for _, n in sheets] == [s['name'] for s in expected['sheets']], f'sheet names {sheets}')

    strings = []
    stats = {'split_narrow': 0, 'split_wide': 0, 'strings': 0}
    if expected['sst']:
        need(sst_at is not None and extsst is not None, 'SST/EXTSST missing')
        total, unique, strings, starts, splits, after = parse_sst(recs, sst_at)
        need(recs[after][1] == 0x00FF, 'EXTSST does not follow the SST')
        need(unique == len(strings), f'SST claims {unique} strings, holds {len(strings)}')
        stats.update(split_narrow=splits[False], split_wide=splits[True], strings=len(strings))
        dsst = struct.unpack_from('<H', extsst)[0]
        need(dsst == max(8, len(strings) // 128 + 1), f'EXTSST bucket size {dsst}')
        entries = [struct.unpack_from('<IHH', extsst, 2 + 8 * e) for e in range((len(extsst) - 2) // 8)]
        need(len(entries) == (len(strings) + dsst - 1) // dsst, 'EXTSST entry count')
        for e, (ib, cb, _) in enumerate(entries):
            start, rec_pos = starts[e * dsst]
            need(ib == start and cb == ib - rec_pos, f'EXTSST entry {e}: {ib},{cb} vs {start},{start - rec_pos}')
    else:
        need(sst_at is None and extsst is None, 'SST written without shared strings')

    # ---- sheets
    label_sst_cells = 0
    for (lb, name), exp in zip(sheets, expected['sheets']):
        need(lb in at and recs[at[lb]][1] == 0x0809, f'BOUNDSHEET {name} does not point at a BOF')
        need(struct.unpack_from('<H', recs[at[lb]][2], 2)[0] == 0x0010, 'sheet BOF type')
        k = at[lb] + 1
        body = []
        while recs[k][1] != 0x000A:
            body.append(recs[k])
            k += 1
        ids = [r[1] for r in body]
        cells = {}
        for r, row in enumerate(exp['rows']):
            for c, v in enumerate(row):
                if v is not None:
                    cells[(r, c)] = v
        used_rows = sorted({r for r, _ in cells})
        rw_mic, rw_mac = (used_rows[0], used_rows[-1] + 1) if used_rows else (0, 0)
        cols = [c for _, c in cells]
        dims = (rw_mic, rw_mac, min(cols), max(cols) + 1) if cols else (0, 0, 0, 0)
        d = body[ids.index(0x0200)][2]
        need(struct.unpack_from('<IIHH', d) == dims, f'{name}: DIMENSIONS {struct.unpack_from("<IIHH", d)} vs {dims}')
        need(0x023E in ids, f'{name}: no WINDOW2')

        rows = {}
        cell_recs = []
        for pos, rid, data in body:
            if rid == 0x0208:
                rw, c0, c1 = struct.unpack_from('<HHH', data)
                rows[rw] = (pos, c0, c1)
            elif rid in (0x00FD, 0x0204, 0x0203, 0x027E):
                rw, col = struct.unpack_from('<HH', data)
                cell_recs.append((pos, rid, rw, col, data))
            need(rid not in (0x0201, 0x00BE, 0x00BD), f'{name}: unexpected record {rid:#06x}')
        need(sorted(rows) == used_rows, f'{name}: ROW records for rows {sorted(rows)}')
        span = {}
        for r, c in cells:
            lo, hi = span.get(r, (c, c + 1))
            span[r] = (min(lo, c), max(hi, c + 1))
        for rw in used_rows:
            need(rows[rw][1:] == span[rw], f'{name}: ROW {rw} range {rows[rw][1:]} vs {span[rw]}')
        cell_at = {c[0]: c[2] for c in cell_recs}
        row_cells = {}
        for c in cell_recs:
            row_cells.setdefault(c[2], []).append(c[0])
        need(len(cell_recs) == len(cells), f'{name}: {len(cell_recs)} cell records for {len(cells)} cells')
        for pos, rid, rw, col, data in cell_recs:
            v = cells.get((rw, col))
            need(v is not None, f'{name}: a record for empty cell {rw},{col}')
            if isinstance(v, str):
                need(rid == (0x00FD if expected['sst'] else 0x0204), f'{name}: text cell record {rid:#06x}')
                if rid == 0x00FD:
                    label_sst_cells += 1
                    isst = struct.unpack_from('<I', data, 6)[0]
                    need(strings[isst] == v, f'{name}: LABELSST {rw},{col} -> {strings[isst]!r}')
            else:
                x = number(v)
                need(rid in (0x0203, 0x027E), f'{name}: number cell record {rid:#06x}')
                if rid == 0x027E:
                    need(bits(rk_decode(struct.unpack_from('<I', data, 6)[0])) == bits(x), f'{name}: inexact RK')
                else:
                    need(not rk_possible(x), f'{name}: NUMBER for {x!r}, which RK holds exactly')

        dbcells = [(pos, data) for pos, rid, data in body if rid == 0x00D7]
        if expected['index']:
            need(body[0][1] == 0x020B, f'{name}: INDEX does not follow BOF')
            data = body[0][2]
            _, i_mic, i_mac, ib_xf = struct.unpack_from('<IIII', data)
            rg = [struct.unpack_from('<I', data, 16 + 4 * e)[0] for e in range((len(data) - 16) // 4)]
            need((i_mic, i_mac) == (rw_mic, rw_mac), f'{name}: INDEX rows {i_mic},{i_mac}')
            need(ib_xf in at and recs[at[ib_xf]][1] == 0x0055, f'{name}: INDEX ibXF misses DEFCOLWIDTH')
            nblocks = (rw_mac - 1) // 32 - rw_mic // 32 + 1 if used_rows else 0
            need(len(rg) == nblocks, f'{name}: INDEX lists {len(rg)} DBCELLs for {nblocks} blocks')
            need(rg == [p for p, _ in dbcells], f'{name}: INDEX DBCELL positions')
            prev_end = 0
            by_block = {}
            for rw in used_rows:
                by_block.setdefault(rw // 32, []).append(rw)
            for b, (dpos, ddata) in enumerate(dbcells):
                block = rw_mic // 32 + b
                brows = by_block.get(block, [])
                rtrw = struct.unpack_from('<I', ddata)[0]
                rgdb = [struct.unpack_from('<H', ddata, 4 + 2 * e)[0] for e in range((len(ddata) - 4) // 2)]
                need(len(rgdb) == len(brows), f'{name}: DBCELL {b} has {len(rgdb)} offsets for {len(brows)} rows')
                if not brows:
                    need(rtrw == 0, f'{name}: empty DBCELL {b} with dbRtrw {rtrw}')
                    continue
                first_row = rows[brows[0]][0]
                need(dpos - rtrw == first_row and first_row > prev_end, f'{name}: DBCELL {b} dbRtrw')
                p = first_row + 20
                for rw, off in zip(brows, rgdb):
                    p += off
                    positions = row_cells[rw]
                    need(p in cell_at and cell_at[p] == rw, f'{name}: DBCELL {b} offset for row {rw}')
                    need(positions[0] == p, f'{name}: row {rw} starts before its offset')
                    need(first_row <= positions[0] and positions[-1] < dpos, f'{name}: row {rw} outside its block')
                prev_end = dpos
        else:
            need(0x020B not in ids and not dbcells, f'{name}: INDEX/DBCELL written when switched off')

    if expected['sst']:
        need(total == label_sst_cells, f'SST total {total} vs {label_sst_cells} LABELSST cells')
    if expected.get('expect_split'):
        need(stats['split_narrow'] > 0 and stats['split_wide'] > 0, f'no string split both ways: {stats}')

    # ---- every cell through xlrd
    book = xlrd.open_workbook(file_contents=blob, formatting_info=True, on_demand=False)
    need(book.nsheets == len(expected['sheets']), 'xlrd sheet count')
    for sh, exp in zip(book.sheets(), expected['sheets']):
        need(sh.name == exp['name'], f'xlrd sheet name {sh.name!r}')
        cells = {(r, c): v for r, row in enumerate(exp['rows']) for c, v in enumerate(row) if v is not None}
        nrows = max((r for r, _ in cells), default=-1) + 1
        ncols = max((c for _, c in cells), default=-1) + 1
        need((sh.nrows, sh.ncols) == (nrows, ncols), f'{sh.name}: xlrd size {sh.nrows}x{sh.ncols} vs {nrows}x{ncols}')
        per_row = {}
        for (r, c), v in cells.items():
            per_row.setdefault(r, []).append((c, v))
        for r in range(nrows):
            types = sh.row_types(r)
            filled = per_row.get(r, [])
            need(len(types) - types.count(xlrd.XL_CELL_EMPTY) == len(filled), f'{sh.name}: row {r} has extra cells')
            for c, v in filled:
                cell = sh.cell(r, c)
                if isinstance(v, str):
                    need(cell.ctype == xlrd.XL_CELL_TEXT and cell.value == v, f'{sh.name}: {r},{c} = {cell!r}, want {v!r}')
                else:
                    need(cell.ctype == xlrd.XL_CELL_NUMBER and bits(cell.value) == bits(number(v)),
                         f'{sh.name}: {r},{c} = {cell!r}, want {number(v)!r}')
                need(cell.xf_index == 15, f'{sh.name}: {r},{c} xf {cell.xf_index}')
    return stats


if __name__ == '__main__':
    path, exp_path = sys.argv[1], sys.argv[2]
    try:
        stats = check(path, json.load(open(exp_path, encoding='utf-8')))
    except Fault as f:
        print('FAULT:', f)
        sys.exit(1)
    print('OK', json.dumps(stats))
