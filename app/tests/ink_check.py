# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Pixels of a display box in a screenshot, for the end-to-end tests of both windows: ink on the
box's outermost rows and columns (a glyph cut at the edge), and the solid squares ■ that end every
field of the test's words (the field's last character shown). ImageMagick reads the image."""
import subprocess

BACKGROUND = (199, 237, 204)
SENTINEL = "■"


class Box:
    def __init__(self, png, width, height, x, y):
        self.width, self.height = width, height
        self.rgb = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                                   "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        if len(self.rgb) != width * height * 3:
            raise RuntimeError("%s: the box %dx%d+%d+%d is not inside the image" % (png, width, height, x, y))

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def ink(self, x, y):
        """Anything drawn on the box's background, faint edges of glyphs included."""
        return max(abs(a - b) for a, b in zip(self.pixel(x, y), BACKGROUND)) > 40

    def dark(self, x, y):
        r, g, b = self.pixel(x, y)
        return 0.299 * r + 0.587 * g + 0.114 * b < 100

    def edge_ink(self):
        """The number of ink pixels on the box's outermost rows and columns."""
        w, h = self.width, self.height
        edge = {(x, y) for x in range(w) for y in (0, h - 1)} | {(x, y) for y in range(h) for x in (0, w - 1)}
        return sum(self.ink(x, y) for x, y in edge)

    def _parts(self, inked):
        """The connected shapes of pixels `inked(x, y)` picks, each as (x0, y0, width, height, set of
        pixel indices)."""
        w, h = self.width, self.height
        dark = {x + y * w for y in range(h) for x in range(w) if inked(x, y)}
        while dark:
            stack = [dark.pop()]
            part = set()
            while stack:
                i = stack.pop()
                part.add(i)
                x = i % w
                for n in (i - w, i + w, i - 1 if x > 0 else -1, i + 1 if x < w - 1 else -1):
                    if n in dark:
                        dark.remove(n)
                        stack.append(n)
            xs, ys = [i % w for i in part], [i // w for i in part]
            yield min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, part

    def missing_glyphs(self, scale=1):
        """The boxes drawn for a character the face has no glyph for: in the CJK faces these tests
        draw with (Noto Sans CJK), a closed outline crossed corner to corner, its lines thin and grey
        where they fall between pixels. The square of 口 at a small size is a closed outline too, but
        an empty one."""
        w = self.width

        def near(part, x, y):  # within a pixel: hinting moves a thin stroke
            return any((x + dx) + (y + dy) * w in part for dx in (-1, 0, 1) for dy in (-1, 0, 1))

        found = 0
        for x0, y0, bw, bh, part in self._parts(self.ink):
            if min(bw, bh) < 8 * scale or not 0.4 <= bw / bh <= 1.5:
                continue
            x1, y1 = x0 + bw - 1, y0 + bh - 1
            sides = [[(x, y0) for x in range(x0, x1 + 1)], [(x, y1) for x in range(x0, x1 + 1)],
                     [(x0, y) for y in range(y0, y1 + 1)], [(x1, y) for y in range(y0, y1 + 1)]]
            closed = all(sum(x + y * w in part for x, y in side) >= 0.95 * len(side) for side in sides)
            crossed = all(near(part, round(x0 + t * (bw - 1)), round(y0 + u * (bh - 1)))
                          for t in (0.25, 0.5, 0.75) for u in (t, 1 - t))
            if closed and crossed and len(part) < 0.6 * bw * bh:  # not the solid ■
                found += 1
        return found

    def sentinels(self, scale=1):
        """The solid dark squares at least 6 pixels across at scale 1: ■, at any size the windows
        choose, and not the dot of a colon, which is a small square at the full height."""
        found = 0
        for _, _, bw, bh, part in self._parts(self.dark):
            if min(bw, bh) >= 6 * scale and 0.75 <= bw / bh <= 1.34 and len(part) >= 0.9 * bw * bh:
                found += 1
        return found
