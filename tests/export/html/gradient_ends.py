"""Checks that a browser draws a gradient of an HTML export: its start colour
at one end and its end colour at the other.

usage: gradient_ends.py DOCUMENT.html WIDTH HEIGHT BEGIN END ARTEFACT_PREFIX

Headless Chromium shows the document in a window of WIDTH x HEIGHT pixels.
The gradient is the box of the picture's colourful pixels (channels further
apart than 60); its middle row is read two pixels in from the left and from
the right end. BEGIN and END are colours as "#rrggbb"; each channel may be
off by 16 (the two pixels in are 2/width of the way to the other colour, and
the browser blends). Writes ARTEFACT_PREFIX-html.png. Exit code 0 when both
ends have their colours.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_render import screenshot  # noqa: E402

TOLERANCE = 16


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def pixels(png):
    """The picture as rows of (r, g, b), read through ImageMagick's text form."""
    out = subprocess.run(["convert", png, "-depth", "8", "txt:-"], check=True, capture_output=True,
                         text=True).stdout
    width, height = (int(v) for v in out.splitlines()[0].split(":")[1].split(",")[:2])
    rows = [[(255, 255, 255)] * width for _ in range(height)]
    for line in out.splitlines()[1:]:
        place, rest = line.split(":", 1)
        x, y = (int(v) for v in place.split(","))
        values = rest.split("(")[1].split(")")[0].split(",")
        rows[y][x] = tuple(int(float(v)) for v in values[:3])
    return rows


def main():
    html, width, height, begin, end, prefix = sys.argv[1:7]
    folder = tempfile.mkdtemp(prefix="vlgradient")
    try:
        png = prefix + "-html.png"
        screenshot(html, int(width), int(height), png, folder)
        rows = pixels(png)
        found = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if max(p) - min(p) > 60]
        if not found:
            print("no gradient drawn")
            return 1
        left, right = min(x for x, _ in found), max(x for x, _ in found)
        top, bottom = min(y for _, y in found), max(y for _, y in found)
        middle = (top + bottom) // 2
        ends = {"start": (rows[middle][left + 2], colour(begin)), "end": (rows[middle][right - 2], colour(end))}
        problems = []
        for name, (seen, wanted) in ends.items():
            print("%s: %s, wanted %s" % (name, seen, wanted))
            if any(abs(a - b) > TOLERANCE for a, b in zip(seen, wanted)):
                problems.append(name)
        print("gradient %dx%d+%d+%d" % (right - left + 1, bottom - top + 1, left, top))
        return 1 if problems else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
