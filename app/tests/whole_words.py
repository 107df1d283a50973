# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The words both windows' end-to-end tests show whole: short ones with tall glyphs, the sample's
longest phrase, a 40-character meaning and an entry whose every field is long (its written form
wrapped, and ending in a character beyond the Basic Multilingual Plane); every field ends in the
sentinel ■; no character is drawn as the face's missing glyph. The drill through the three prompt
kinds, with a table of what the pixels show."""
import os
import shutil

from ink_check import SENTINEL, Box

_MEANING = ("一个很长的中文意思用来检查方框里能不能显示全部文字" * 2)[:39]
WORDS = [  # serial, kana, written form, part of speech, meaning
    (1, "よしのや", "𠮷野家", "名", "吉野家"),
    (2, "とう", "龘", "名", "龘"),
    (3, "ここでたばこをすってもいいですか", "ここでたばこを吸ってもいいですか", "连语", "可以在这里抽烟吗？"),
    (4, "ながいいみ", "長い意味", "名", _MEANING),
    (5, "しゅくだいをわすれたのでせんせいにしかられてしまいましたよほんとうに",
     "宿題を忘れたので先生に叱られてしまいましたよ本当に困りました𠮷",
     "连语・动词の过去形・被动・补助动词的组合（长）", "因为忘了做作业所以被老师批评了，真的很为难啊这是一个很长的中文翻译"),
]
WORDS = [(s, k + SENTINEL, w + SENTINEL, p + SENTINEL, m + SENTINEL) for s, k, w, p, m in WORDS]
LABELS = ["𠮷野家", "龘", "phrase 178", "40-char meaning", "all fields long"]

# Client coordinates (catalogue pixels) of what is clicked and looked at.
CHOOSE, BUILD, REVEAL, FORWARD = (48, 396), (136, 396), (415, 396), (591, 396)
KINDS = [("日文", (199 + 16 + 8, 42)), ("假名", (199 + 148 + 8, 42)), ("中文", (199 + 240 + 8, 42))]
PROMPT = (400, 28, 199 + 16, 70 + 46)
ENTRY = (400, 192, 199 + 16, 70 + 102)


def drill(click, screenshot, scale, check, shots=None, tag=""):
    """Drives one window: click(x, y) at catalogue pixels, screenshot(path) of the client area at
    `scale` device pixels a catalogue pixel. Returns the table rows (word, kind, edge ink, sentinels,
    missing-glyph boxes)."""
    def box(png, place):
        w, h, x, y = (round(v * scale) for v in place)
        return Box(png, w, h, x, y)

    rows = []
    for k, (kind, radio) in enumerate(KINDS):
        for place in (radio, CHOOSE, BUILD):
            click(*place)
        for i, label in enumerate(LABELS):
            png = screenshot("prompt-%s-%d" % (kind, i))
            prompt = box(png, PROMPT)
            edge, marks, missing = prompt.edge_ink(), prompt.sentinels(scale), prompt.missing_glyphs(scale)
            rows.append((label, kind, edge, marks, missing))
            check(edge == 0, "%s, %s prompt: %d ink pixels on the box's edge" % (label, kind, edge))
            check(marks == 1, "%s, %s prompt: %d sentinels, not 1" % (label, kind, marks))
            check(missing == 0, "%s, %s prompt: %d missing-glyph boxes" % (label, kind, missing))
            if shots:
                shutil.copy(png, os.path.join(shots, "%sprompt-%s-%d-x%g.png" % (tag, kind, i + 1, scale)))
            if k == 0:  # the entry is the same under every prompt kind
                click(*REVEAL)
                png = screenshot("entry-%d" % i)
                entry = box(png, ENTRY)
                edge, marks, missing = entry.edge_ink(), entry.sentinels(scale), entry.missing_glyphs(scale)
                rows.append((label, "entry", edge, marks, missing))
                check(edge == 0, "%s, entry: %d ink pixels on the box's edge" % (label, edge))
                check(marks == 4, "%s, entry: %d sentinels, not 4 (one a field)" % (label, marks))
                check(missing == 0, "%s, entry: %d missing-glyph boxes" % (label, missing))
                if shots:
                    shutil.copy(png, os.path.join(shots, "%sentry-%d-x%g.png" % (tag, i + 1, scale)))
            click(*FORWARD)
    return rows


def print_table(rows, title):
    print("%s\n%-18s %-6s %-9s %-10s %s" % (title, "word", "shown", "edge ink", "sentinels", "missing"))
    for label, kind, edge, marks, missing in rows:
        print("%-18s %-6s %-9d %-10d %d" % (label, kind, edge, marks, missing))
