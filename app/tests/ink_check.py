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

    def sentinels(self, scale=1):
        """The solid dark squares at least 6 pixels across at scale 1: ■, at any size the windows
        choose, and not the dot of a colon, which is a small square at the full height."""
        w, h, rgb = self.width, self.height, self.rgb
        dark = {i for i in range(w * h) if 0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2] < 100}
        found = 0
        while dark:
            stack = [dark.pop()]
            part = []
            while stack:
                i = stack.pop()
                part.append(i)
                x = i % w
                for n in (i - w, i + w, i - 1 if x > 0 else -1, i + 1 if x < w - 1 else -1):
                    if n in dark:
                        dark.remove(n)
                        stack.append(n)
            xs, ys = [i % w for i in part], [i // w for i in part]
            bw, bh = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
            if min(bw, bh) >= 6 * scale and 0.75 <= bw / bh <= 1.34 and len(part) >= 0.9 * bw * bh:
                found += 1
        return found
