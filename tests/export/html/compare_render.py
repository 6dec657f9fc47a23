"""Checks that a browser shows page 1 of an HTML export where the PDF export
of the same report has its text; or that a word processor prints page 1 of
a text document export where the PDF export has it.

usage: compare_render.py DOCUMENT.html DOCUMENT.pdf ARTEFACT_PREFIX
       compare_render.py PRINTED.pdf DOCUMENT.pdf ARTEFACT_PREFIX

PRINTED.pdf is the text document as LibreOffice converts it to PDF; its page
1 is rendered by pdftoppm like the PDF export's, and the boxes are compared
as below but for the tops: within 6 px of the PDF's (a word processor
places rows where the document says, to a pixel or two, and starts its
text a few pixels lower in a row).

Page 1 of the PDF is rendered by pdftoppm at 96 dpi; page 1 of the HTML
document (its first table: every page is a table of its own) by headless
Chromium in a window of the same size. ImageMagick finds the boxes of ink
of both pictures (darker than 75 % grey, glyphs joined by a small dilation,
then connected components: texts, lines, pictures). Positions count from
the top-left box of each picture (the browser puts its page margin of 8 px
where the PDF has the report page's margins). Every box of the PDF must
have its own box in the browser within the thresholds below, and the
browser must show no box more.

Thresholds, and why:
- left edges within 7 px: the HTML table puts a text at its cell's edge,
  where the PDF keeps the memo's inner gap (a few pixels, on the right of a
  right-aligned text too), and every column is a whole number of pixels wide,
  so a cell may also be off by the rounding of the columns before it;
- widths within 6 px and heights within 4 px: both renderers draw the same
  Liberation outlines at the same size; their hinting and anti-aliasing
  differ a little, and a browser underlines links where the PDF does not;
- tops no lower than in the PDF (plus 3 px) and no higher than 93 % of the
  PDF's distance from the first box (less 3 px): the HTML format writes every
  row 1/1.03 of its height, rounded to whole pixels, so a row of 20 px is 19 px
  high; a page's rows are up to 5 % shorter than the report's.
A misplaced cell would be off by a column or a row (tens of pixels); a
missing or extra text fails the count.

Writes ARTEFACT_PREFIX-html.png (the browser; -printed.png for the printed
document), ARTEFACT_PREFIX-pdf.png
(pdftoppm) and ARTEFACT_PREFIX-boxes.png (the PDF page with its boxes in green
and the browser's, moved to the PDF's first box, in red). Exit code 0 when the
boxes agree.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

LEFT = 7
WIDTH = 6
HEIGHT = 4
LOW = 3
SHRINK = 0.93
PRINTED_TOP = 6


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs)


def first_page(html):
    """The document up to the end of its first table, ended as a document."""
    with open(html, encoding="utf-8") as source:
        text = source.read()
    end = text.find("</table>")
    if end < 0 or text.find("<table", end) < 0:
        return html
    page = os.path.join(os.path.dirname(os.path.abspath(html)), "page1-" + os.path.basename(html))
    with open(page, "w", encoding="utf-8") as target:
        target.write(text[: end + len("</table>")] + "\r\n</body></html>\r\n")
    return page


def screenshot(html, width, height, target, folder):
    args = [
        "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--no-first-run", "--hide-scrollbars",
        "--force-device-scale-factor=1", "--user-data-dir=" + os.path.join(folder, "profile"),
        "--window-size=%d,%d" % (width, height), "--screenshot=" + target,
        "file://" + os.path.abspath(html),
    ]
    for attempt in range(3):
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(args, capture_output=True, timeout=180)
        if os.path.exists(target):
            return
    raise RuntimeError("chromium wrote no screenshot")


def boxes(png):
    out = run([
        "convert", png, "-colorspace", "gray", "-threshold", "75%", "-negate",
        "-morphology", "Dilate", "Rectangle:9x5",
        "-define", "connected-components:verbose=true",
        "-define", "connected-components:area-threshold=30",
        "-connected-components", "8", "null:",
    ]).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"\s*\d+: (\d+)x(\d+)\+(\d+)\+(\d+) \S+ \d+ (\S+)", line)
        if m and m.group(5) in ("gray(255)", "srgb(255,255,255)"):
            w, h, x, y = (int(g) for g in m.groups()[:4])
            found.append((x, y, w, h))
    return found


def anchor(found):
    return min(found, key=lambda b: b[0] + b[1])


def browser_top(dh, dp):
    """Whether a browser's distance from its first box fits the PDF's."""
    return SHRINK * dp - LOW <= dh <= dp + LOW


def printed_top(dh, dp):
    """Whether a word processor's distance from its first box fits the PDF's."""
    return abs(dh - dp) <= PRINTED_TOP


def match(pdf_boxes, html_boxes, top_fits=browser_top):
    """Pairs every PDF box with a box of the other picture within the
    thresholds, top to bottom; among several, the one whose offset from the
    PDF's position is nearest to that of the box paired before (rows shrink
    a little at a time). Returns the pairs, the PDF boxes left without one
    and the two origins."""
    px0, py0 = anchor(pdf_boxes)[:2]
    hx0, hy0 = anchor(html_boxes)[:2]
    used, pairs, missing = set(), [], []
    offset = 0
    for p in sorted(pdf_boxes, key=lambda b: (b[1], b[0])):
        dp = p[1] - py0
        best = None
        for i, h in enumerate(html_boxes):
            dh = h[1] - hy0
            if i in used or abs((h[0] - hx0) - (p[0] - px0)) > LEFT or abs(h[2] - p[2]) > WIDTH \
                    or abs(h[3] - p[3]) > HEIGHT or not top_fits(dh, dp):
                continue
            if best is None or abs(dh - dp - offset) < abs(html_boxes[best][1] - hy0 - dp - offset):
                best = i
        if best is None:
            missing.append(p)
        else:
            used.add(best)
            pairs.append((p, html_boxes[best]))
            offset = html_boxes[best][1] - hy0 - dp
    return pairs, missing, (px0, py0, hx0, hy0)


def main():
    html, pdf, prefix = sys.argv[1:4]
    folder = tempfile.mkdtemp(prefix="vlrender")
    try:
        pdf_png = prefix + "-pdf.png"
        run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, prefix + "-pdf"])
        width, height = (int(v) for v in run(["identify", "-format", "%w %h", pdf_png]).stdout.split())
        printed = html.endswith(".pdf")
        html_png = prefix + ("-printed.png" if printed else "-html.png")
        if printed:
            run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", html, html_png[:-4]])
        else:
            screenshot(first_page(html), width, height, html_png, folder)
        other = "printed document" if printed else "browser"

        pdf_boxes, html_boxes = boxes(pdf_png), boxes(html_png)
        problems = []
        if not pdf_boxes or not html_boxes:
            print("no ink found")
            return 1
        pairs, missing, (px0, py0, hx0, hy0) = match(pdf_boxes, html_boxes,
                                                     printed_top if printed else browser_top)
        for (x, y, w, h) in missing:
            problems.append("no %s box for the PDF's box %dx%d+%d+%d" % (other, w, h, x, y))
        if len(html_boxes) != len(pdf_boxes):
            problems.append("%d boxes in the PDF, %d in the %s" % (len(pdf_boxes), len(html_boxes), other))
        draw = []
        for (px, py, pw, ph), (hx, hy, hw, hh) in pairs:
            draw += ["-stroke", "green", "-draw", "rectangle %d,%d %d,%d" % (px, py, px + pw, py + ph)]
            x, y = hx - hx0 + px0, hy - hy0 + py0
            draw += ["-stroke", "red", "-draw", "rectangle %d,%d %d,%d" % (x, y, x + hw, y + hh)]
        run(["convert", pdf_png, "-fill", "none"] + draw + [prefix + "-boxes.png"])
        print("%d boxes compared" % len(pairs))
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
