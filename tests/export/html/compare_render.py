"""Checks that a browser shows page 1 of an HTML export where the PDF export
of the same report has its text.

usage: compare_render.py DOCUMENT.html DOCUMENT.pdf ARTEFACT_PREFIX

Page 1 of the PDF is rendered by pdftoppm at 96 dpi; page 1 of the HTML
document (its first table: every page is a table of its own) by headless
Chromium in a window of the same size. ImageMagick finds the text boxes of
both pictures (ink darker than 75 % grey, glyphs joined by a small dilation,
then connected components); the boxes are grouped into lines and compared
line by line, box by box, relative to the first box (the browser puts its
page margin of 8 px where the PDF has the report page's margins).

Thresholds, and why:
- left edges within 2 px and widths within 3 px: both renderers draw the same
  Liberation Sans outlines at the same size, and only their anti-aliasing and
  hinting differ;
- heights within 4 px: a browser underlines links, the PDF does not;
- tops no lower than in the PDF (plus 3 px) and no higher than 93 % of the
  PDF's distance from the first box (less 3 px): the HTML format writes every
  row 1/1.03 of its height, rounded to whole pixels, so a row of 20 px is 19 px
  high; a page's rows are up to 5 % shorter than the report's.

Writes ARTEFACT_PREFIX-html.png (the browser), ARTEFACT_PREFIX-pdf.png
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

LEFT = 2
WIDTH = 3
HEIGHT = 4
LOW = 3
SHRINK = 0.93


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


def lines(found):
    """Boxes grouped into lines (vertical centres within 6 px), top to bottom,
    each line left to right."""
    result = []
    for box in sorted(found, key=lambda b: b[1] + b[3] / 2):
        centre = box[1] + box[3] / 2
        if result and abs(result[-1][0] - centre) <= 6:
            result[-1][1].append(box)
        else:
            result.append([centre, [box]])
    return [sorted(line, key=lambda b: b[0]) for _, line in result]


def main():
    html, pdf, prefix = sys.argv[1:4]
    folder = tempfile.mkdtemp(prefix="vlrender")
    try:
        pdf_png = prefix + "-pdf.png"
        run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, prefix + "-pdf"])
        width, height = (int(v) for v in run(["identify", "-format", "%w %h", pdf_png]).stdout.split())
        html_png = prefix + "-html.png"
        screenshot(first_page(html), width, height, html_png, folder)

        pdf_lines = lines(boxes(pdf_png))
        html_lines = lines(boxes(html_png))
        problems = []
        if len(pdf_lines) != len(html_lines):
            problems.append("%d lines in the PDF, %d in the browser" % (len(pdf_lines), len(html_lines)))
        if not pdf_lines or not html_lines:
            problems.append("no text found")
        pairs = []
        for number, (p_line, h_line) in enumerate(zip(pdf_lines, html_lines)):
            if len(p_line) != len(h_line):
                problems.append("line %d: %d boxes in the PDF, %d in the browser: %s / %s"
                                % (number, len(p_line), len(h_line), p_line, h_line))
                continue
            pairs += zip(p_line, h_line)
        if pairs:
            (px0, py0, _, _), (hx0, hy0, _, _) = pairs[0]
            for (px, py, pw, ph), (hx, hy, hw, hh) in pairs:
                dp, dh = py - py0, hy - hy0
                if abs((hx - hx0) - (px - px0)) > LEFT or abs(hw - pw) > WIDTH or abs(hh - ph) > HEIGHT \
                        or dh > dp + LOW or dh < SHRINK * dp - LOW:
                    problems.append("PDF box %dx%d+%d+%d, browser box %dx%d+%d+%d"
                                    % (pw, ph, px, py, hw, hh, hx, hy))
            draw = []
            for (px, py, pw, ph), (hx, hy, hw, hh) in pairs:
                draw += ["-stroke", "green", "-draw", "rectangle %d,%d %d,%d" % (px, py, px + pw, py + ph)]
                x, y = hx - hx0 + px0, hy - hy0 + py0
                draw += ["-stroke", "red", "-draw", "rectangle %d,%d %d,%d" % (x, y, x + hw, y + hh)]
            run(["convert", pdf_png, "-fill", "none"] + draw + [prefix + "-boxes.png"])
        print("%d text boxes compared" % len(pairs))
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
