#!/usr/bin/env python3
"""Draws the four tool-button strips and writes them as gzip members.

Each strip is a 24-bit BMP file packed as one gzip member whose MTIME field
holds the Adler-32 of the bitmap (big-endian) and whose file name is "1",
which is the form the library unpacks. Cells are 16 x 16 (32 x 32 for the
wizards); the bottom-left pixel of every cell keeps the background colour,
which the image lists treat as transparent. Indexes whose use is known get a
glyph of their own; the others show their index number on a plain tile.

Run from anywhere: python3 resources/images/generate.py
"""

import os
import struct
import zlib

BACK = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
BLUE = (0, 0, 160)
NAVY = (0, 64, 128)
RED = (192, 0, 0)
GREEN = (0, 128, 0)
YELLOW = (240, 200, 0)
CYAN = (0, 160, 192)
BROWN = (128, 64, 0)

# 3 x 5 digits and a few letters, rows top to bottom, 3 bits each.
FONT = {
    "0": [7, 5, 5, 5, 7], "1": [2, 6, 2, 2, 7], "2": [7, 1, 7, 4, 7], "3": [7, 1, 7, 1, 7],
    "4": [5, 5, 7, 1, 1], "5": [7, 4, 7, 1, 7], "6": [7, 4, 7, 5, 7], "7": [7, 1, 1, 2, 2],
    "8": [7, 5, 7, 5, 7], "9": [7, 5, 7, 1, 7], "A": [2, 5, 7, 5, 5], "B": [6, 5, 6, 5, 6],
    "C": [7, 4, 4, 4, 7], "D": [6, 5, 5, 5, 6], "E": [7, 4, 6, 4, 7], "F": [7, 4, 6, 4, 4],
    "I": [7, 2, 2, 2, 7], "M": [5, 7, 7, 5, 5], "P": [6, 5, 6, 4, 4], "Q": [2, 5, 5, 6, 3], "S": [7, 4, 7, 1, 7],
    "T": [7, 2, 2, 2, 2], "X": [5, 5, 2, 5, 5], "?": [7, 1, 3, 0, 2], "+": [0, 2, 7, 2, 0],
    "-": [0, 0, 7, 0, 0], "=": [0, 7, 0, 7, 0], "%": [5, 1, 2, 4, 5],
}


class Cell:
    def __init__(self, size=16):
        self.size = size
        self.px = [[BACK] * size for _ in range(size)]

    def set(self, x, y, c):
        # The bottom-left pixel stays the background: it names the mask colour.
        if 0 <= x < self.size and 0 <= y < self.size and (x, y) != (0, self.size - 1):
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, x0, y0, x1, y1, c, filled=False):
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        rx, ry = (x1 - x0) / 2 + 0.01, (y1 - y0) / 2 + 0.01
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d <= 1.0 and (filled or d >= 0.55):
                    self.set(x, y, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            rows = FONT[ch]
            for r, bits in enumerate(rows):
                for b in range(3):
                    if bits & (4 >> b):
                        self.fill(x + b * scale, y + r * scale, x + b * scale + scale - 1, y + r * scale + scale - 1, c)
            x += 4 * scale

    def disabled(self):
        """The same glyph greyed out, as disabled buttons show it."""
        out = Cell(self.size)
        for y in range(self.size):
            for x in range(self.size):
                p = self.px[y][x]
                if p != BACK:
                    g = (p[0] * 30 + p[1] * 59 + p[2] * 11) // 100
                    g = 128 + g // 2
                    out.px[y][x] = (g, g, g)
        return out


# ---- glyphs ---------------------------------------------------------------

def numbered(index, size=16, colour=NAVY):
    c = Cell(size)
    c.fill(1, 2, size - 2, size - 3, LIGHT)
    c.frame(1, 2, size - 2, size - 3, colour)
    s = str(index)
    scale = 1 if size == 16 else 2
    c.text((size - (4 * len(s) - 1) * scale) // 2, (size - 5 * scale) // 2, s, colour, scale)
    return c


def page(c, x0=3, y0=1, x1=12, y1=14):
    c.fill(x0, y0, x1, y1, WHITE)
    c.frame(x0, y0, x1, y1, BLACK)


def g_open(c):
    c.fill(1, 5, 13, 13, YELLOW)
    c.frame(1, 5, 13, 13, BROWN)
    c.fill(1, 3, 6, 5, YELLOW)
    c.frame(1, 3, 6, 5, BROWN)


def g_save(c):
    c.fill(2, 2, 13, 13, BLUE)
    c.fill(4, 2, 11, 6, WHITE)
    c.fill(5, 9, 10, 13, LIGHT)


def g_print(c):
    c.fill(4, 1, 11, 5, WHITE)
    c.frame(4, 1, 11, 5, BLACK)
    c.fill(1, 6, 14, 11, LIGHT)
    c.frame(1, 6, 14, 11, BLACK)
    c.fill(4, 10, 11, 14, WHITE)
    c.frame(4, 10, 11, 14, BLACK)
    c.set(12, 8, GREEN)


def g_export(c):
    page(c, 1, 1, 9, 14)
    c.line(6, 8, 14, 8, RED)
    c.line(11, 5, 14, 8, RED)
    c.line(11, 11, 14, 8, RED)


def g_find(c, sign=None):
    c.ellipse(1, 1, 10, 10, BLACK)
    c.ellipse(3, 3, 8, 8, CYAN, filled=True)
    c.line(9, 9, 14, 14, BROWN)
    c.line(10, 9, 14, 13, BROWN)
    if sign:
        c.line(4, 5, 7, 5, BLACK)
        c.line(4, 6, 7, 6, BLACK)
        if sign == "+":
            c.line(5, 4, 5, 7, BLACK)
            c.line(6, 4, 6, 7, BLACK)


def g_thumbs(c):
    for x, y in ((1, 1), (8, 1), (1, 8), (8, 8)):
        page(c, x, y, x + 5, y + 5)


def g_close(c):
    c.line(3, 3, 12, 12, RED)
    c.line(4, 3, 13, 12, RED)
    c.line(12, 3, 3, 12, RED)
    c.line(13, 3, 4, 12, RED)


def g_pagesetup(c):
    page(c)
    c.frame(5, 3, 10, 12, GREY)


def g_nav(c, kind):
    mid = 7
    if kind in ("first", "prior"):
        for i in range(5):
            c.line(6 + i, mid - i, 6 + i, mid + i, BLUE)
        if kind == "first":
            c.fill(3, 2, 4, 12, BLUE)
    else:
        for i in range(5):
            c.line(9 - i, mid - i, 9 - i, mid + i, BLUE)
        if kind == "last":
            c.fill(11, 2, 12, 12, BLUE)


def g_outline(c):
    c.fill(1, 1, 4, 3, BLUE)
    c.line(2, 4, 2, 12, GREY)
    c.line(3, 7, 6, 7, GREY)
    c.line(3, 12, 6, 12, GREY)
    c.fill(7, 6, 13, 8, BLUE)
    c.fill(7, 11, 13, 13, BLUE)


def g_box_sign(c, plus):
    c.fill(3, 3, 12, 12, WHITE)
    c.frame(3, 3, 12, 12, GREY)
    c.line(5, 7, 10, 7, BLACK)
    c.line(5, 8, 10, 8, BLACK)
    if plus:
        c.line(7, 5, 7, 10, BLACK)
        c.line(8, 5, 8, 10, BLACK)


def g_pencil(c):
    for i in range(9):
        c.line(4 + i, 11 - i, 5 + i, 12 - i, YELLOW)
    c.line(3, 13, 4, 12, BLACK)
    c.line(12, 2, 13, 3, RED)


def g_fullscreen(c):
    for (x, y, dx, dy) in ((1, 1, 1, 1), (14, 1, -1, 1), (1, 13, 1, -1), (14, 13, -1, -1)):
        c.line(x, y, x + 3 * dx, y, BLACK)
        c.line(x, y, x, y + 3 * dy, BLACK)
    c.frame(4, 4, 11, 10, BLUE)


def g_mail(c):
    c.fill(1, 3, 14, 12, WHITE)
    c.frame(1, 3, 14, 12, BLACK)
    c.line(1, 3, 7, 8, BLACK)
    c.line(14, 3, 8, 8, BLACK)


def g_pdf(c):
    page(c, 1, 1, 14, 14)
    c.text(2, 5, "PDF", RED)


def g_text(c):
    page(c)
    c.text(5, 3, "A", BLUE)
    for y in (10, 12):
        c.line(5, y, 10, y, GREY)


def g_picture(c):
    c.fill(1, 2, 14, 13, CYAN)
    c.frame(1, 2, 14, 13, BLACK)
    c.ellipse(9, 4, 12, 7, YELLOW, filled=True)
    for i in range(4):
        c.line(2 + i, 12 - i, 8 + i, 12 - i, GREEN)


def g_subreport(c):
    page(c, 1, 1, 14, 14)
    c.fill(4, 5, 11, 11, LIGHT)
    c.frame(4, 5, 11, 11, BLUE)


def g_hline(c):
    c.line(1, 7, 14, 7, BLACK)
    c.line(1, 8, 14, 8, BLACK)


def g_dline(c, arrow_end=False, arrow_start=False):
    c.line(2, 13, 13, 2, BLACK)
    if arrow_end:
        c.line(13, 2, 9, 2, BLACK)
        c.line(13, 2, 13, 6, BLACK)
    if arrow_start:
        c.line(2, 13, 6, 13, BLACK)
        c.line(2, 13, 2, 9, BLACK)


def g_rect(c):
    c.fill(2, 3, 13, 12, WHITE)
    c.frame(2, 3, 13, 12, BLACK)


def g_roundrect(c):
    g_rect(c)
    for x, y in ((2, 3), (13, 3), (2, 12), (13, 12)):
        c.set(x, y, BACK)


def g_ellipse(c):
    c.ellipse(1, 3, 14, 12, BLACK)


def g_triangle(c):
    c.line(2, 13, 13, 13, BLACK)
    c.line(2, 13, 7, 2, BLACK)
    c.line(13, 13, 8, 2, BLACK)


def g_diamond(c):
    c.line(7, 1, 14, 7, BLACK)
    c.line(14, 8, 7, 14, BLACK)
    c.line(7, 14, 1, 8, BLACK)
    c.line(1, 7, 7, 1, BLACK)


def g_shapes(c):
    c.frame(1, 1, 8, 8, BLUE)
    c.ellipse(6, 6, 14, 14, RED)


def g_command(c):
    c.fill(1, 3, 14, 12, LIGHT)
    c.frame(1, 3, 14, 12, BLACK)
    c.text(2, 5, "ESC", BLACK)


def g_barcode(c):
    for x in (1, 2, 4, 7, 8, 10, 13, 14):
        c.line(x, 2, x, 13, BLACK)


def g_checkbox(c):
    c.fill(2, 2, 13, 13, WHITE)
    c.frame(2, 2, 13, 13, BLACK)
    c.line(4, 8, 6, 10, GREEN)
    c.line(6, 10, 11, 5, GREEN)
    c.line(4, 9, 6, 11, GREEN)
    c.line(6, 11, 11, 6, GREEN)


def g_chart(c):
    c.line(1, 14, 14, 14, BLACK)
    c.line(1, 1, 1, 14, BLACK)
    c.fill(3, 8, 5, 13, RED)
    c.fill(7, 4, 9, 13, BLUE)
    c.fill(11, 10, 13, 13, GREEN)


def g_sum(c):
    c.line(3, 2, 12, 2, BLACK)
    c.line(3, 2, 8, 7, BLACK)
    c.line(8, 8, 3, 13, BLACK)
    c.line(3, 13, 12, 13, BLACK)


def g_grid(c, colour=BLUE):
    c.fill(1, 1, 14, 14, WHITE)
    for v in (1, 5, 10, 14):
        c.line(v, 1, v, 14, colour)
        c.line(1, v, 14, v, colour)
    c.fill(2, 2, 13, 4, LIGHT)


def g_database(c, letter):
    c.ellipse(2, 1, 11, 4, BLACK)
    c.line(2, 3, 2, 12, BLACK)
    c.line(11, 3, 11, 12, BLACK)
    c.line(3, 13, 10, 13, BLACK)
    c.text(5, 6, letter, RED)


def g_table(c, letter):
    g_grid(c, GREEN)
    c.fill(6, 6, 12, 12, WHITE)
    c.text(8, 7, letter, RED)


def g_query(c, letter):
    page(c)
    c.text(4, 3, "?", BLUE)
    c.text(8, 8, letter, RED)


def g_folder(c):
    g_open(c)


def g_arrow(c):
    # The select tool: a mouse pointer.
    for i in range(8):
        c.line(3, 2 + i, 3 + i, 2 + i, BLACK)
    c.line(3, 2, 3, 12, BLACK)
    c.line(3, 2, 10, 9, BLACK)
    c.line(6, 9, 9, 14, BLACK)


def g_band(c):
    c.fill(1, 5, 14, 10, (48, 167, 224))
    c.frame(1, 5, 14, 10, BLACK)


def g_hand(c):
    c.fill(4, 6, 11, 13, YELLOW)
    for x in (4, 6, 8, 10):
        c.fill(x, 2, x + 1, 6, YELLOW)
    c.frame(4, 6, 11, 13, BROWN)


def g_edit_text(c):
    c.text(1, 3, "A", BLACK, 2)
    c.line(11, 2, 11, 13, BLUE)


def g_copy_format(c):
    c.fill(2, 2, 12, 6, YELLOW)
    c.frame(2, 2, 12, 6, BLACK)
    c.line(7, 7, 7, 9, BLACK)
    c.fill(6, 10, 8, 14, BROWN)


def g_dataset(c):
    g_grid(c, GREEN)


def g_field(c):
    c.fill(1, 5, 14, 10, WHITE)
    c.frame(1, 5, 14, 10, GREEN)
    c.line(3, 7, 10, 7, GREY)


def g_letter(letter, colour):
    def draw(c):
        c.fill(2, 2, 13, 13, WHITE)
        c.frame(2, 2, 13, 13, colour)
        c.text(6, 5, letter, colour)
    return draw


def g_report(c):
    page(c)
    c.fill(4, 2, 11, 4, BLUE)
    for y in (7, 9, 11):
        c.line(5, y, 10, y, GREY)


def g_dialog(c):
    c.fill(1, 2, 14, 13, LIGHT)
    c.frame(1, 2, 14, 13, BLACK)
    c.fill(2, 3, 13, 4, NAVY)
    c.frame(8, 10, 12, 12, BLACK)


def g_inherited(c):
    c.ellipse(1, 1, 7, 7, YELLOW, filled=True)
    c.text(3, 2, "I", BLACK)


def g_watch(c, plus):
    c.ellipse(1, 4, 8, 11, BLACK)
    c.ellipse(7, 4, 14, 11, BLACK)
    c.text(5, 10, "+" if plus else "-", GREEN if plus else RED)


def g_rich(c):
    # Rich text: a page with a bold red letter and lines of mixed colours.
    page(c)
    c.text(5, 3, "A", RED)
    c.line(5, 10, 10, 10, BLUE)
    c.line(5, 12, 8, 12, GREEN)


def g_ole(c):
    # An embedded document: a page with a smaller window inside.
    page(c, 1, 1, 12, 12)
    c.fill(5, 6, 14, 14, LIGHT)
    c.frame(5, 6, 14, 14, NAVY)
    c.fill(6, 7, 13, 8, NAVY)


def g_gradient(c):
    for x in range(1, 15):
        v = 40 + x * 14
        c.line(x, 2, x, 13, (0, v // 2, v))
    c.frame(1, 2, 14, 13, BLACK)


def g_label(c):
    c.text(2, 5, "A", BLACK, 2)
    c.line(10, 12, 14, 12, BLACK)


def g_edit(c):
    c.fill(1, 4, 14, 11, WHITE)
    c.frame(1, 4, 14, 11, GREY)
    c.line(4, 6, 4, 9, BLACK)


def g_memo_control(c):
    c.fill(1, 1, 14, 14, WHITE)
    c.frame(1, 1, 14, 14, GREY)
    for y in (4, 7, 10):
        c.line(3, y, 10, y, BLACK)
    c.fill(12, 2, 13, 13, LIGHT)


def g_button(c):
    c.fill(1, 4, 14, 11, LIGHT)
    c.frame(1, 4, 14, 11, BLACK)
    c.line(2, 5, 13, 5, WHITE)
    c.line(5, 8, 10, 8, BLACK)


def g_radio(c):
    c.ellipse(2, 3, 12, 13, BLACK)
    c.ellipse(5, 6, 9, 10, BLACK, filled=True)


def g_listbox(c):
    c.fill(1, 1, 14, 14, WHITE)
    c.frame(1, 1, 14, 14, GREY)
    c.fill(2, 5, 13, 7, NAVY)
    for y in (3, 9, 12):
        c.line(3, y, 10, y, BLACK)


def g_combobox(c):
    c.fill(1, 4, 14, 11, WHITE)
    c.frame(1, 4, 14, 11, GREY)
    c.fill(10, 5, 13, 10, LIGHT)
    c.line(10, 7, 13, 7, BLACK)
    c.line(11, 8, 12, 8, BLACK)
    c.line(3, 7, 7, 7, BLACK)


def g_date_edit(c):
    c.fill(1, 3, 14, 14, WHITE)
    c.frame(1, 3, 14, 14, BLACK)
    c.fill(1, 3, 14, 5, RED)
    for y in (8, 11):
        for x in (4, 7, 10):
            c.set(x, y, BLACK)


def g_bevel(c):
    c.frame(1, 2, 14, 13, GREY)
    c.frame(2, 3, 13, 12, WHITE)


def g_groupbox(c):
    c.frame(1, 4, 14, 14, GREY)
    c.fill(3, 2, 9, 6, BACK)
    c.text(3, 2, "A", NAVY)


def g_panel(c):
    c.fill(1, 2, 14, 13, LIGHT)
    c.line(1, 2, 14, 2, WHITE)
    c.line(1, 2, 1, 13, WHITE)
    c.line(1, 13, 14, 13, GREY)
    c.line(14, 2, 14, 13, GREY)


def g_bitbtn(c):
    g_button(c)
    c.line(3, 8, 4, 9, GREEN)
    c.line(4, 9, 7, 6, GREEN)


def g_speedbutton(c):
    c.fill(3, 3, 12, 12, LIGHT)
    c.frame(3, 3, 12, 12, BLACK)
    c.fill(5, 5, 10, 10, BLUE)


def g_maskedit(c):
    g_edit(c)
    for x in (6, 9, 12):
        c.set(x, 9, BLACK)


def g_checklistbox(c):
    c.fill(1, 1, 14, 14, WHITE)
    c.frame(1, 1, 14, 14, GREY)
    for y in (3, 8):
        c.frame(3, y, 6, y + 3, BLACK)
        c.line(8, y + 2, 12, y + 2, BLACK)
    c.line(4, 5, 5, 4, GREEN)


PREVIEW = {
    0: g_open, 1: g_save, 2: g_print, 3: g_export, 4: g_find, 5: g_thumbs, 6: g_close,
    7: g_pagesetup, 8: lambda c: g_nav(c, "first"), 9: lambda c: g_nav(c, "prior"),
    10: lambda c: g_nav(c, "next"), 11: lambda c: g_nav(c, "last"), 12: g_outline,
    13: lambda c: g_box_sign(c, False), 14: lambda c: g_box_sign(c, True),
    15: lambda c: g_find(c, "+"), 16: lambda c: g_find(c, "-"), 21: g_pencil,
    22: g_fullscreen, 23: g_mail, 24: g_pdf,
}

OBJECTS = {
    2: g_text, 3: g_picture, 4: g_subreport, 5: g_hline, 6: g_shapes, 7: g_dline,
    8: g_rect, 9: g_roundrect, 10: g_ellipse, 11: g_triangle, 21: g_command,
    23: g_barcode, 24: g_checkbox, 25: g_chart, 31: g_diamond, 32: g_sum, 42: g_grid,
    12: g_label, 13: g_edit, 14: g_memo_control, 15: g_button, 16: g_checkbox, 17: g_radio,
    18: g_listbox, 19: g_combobox, 20: g_date_edit, 22: g_ole, 26: g_rich, 33: g_bevel,
    41: g_combobox, 43: g_groupbox, 44: g_panel, 45: g_bitbtn, 46: g_speedbutton, 47: g_maskedit,
    48: g_checklistbox, 50: g_gradient,
    49: lambda c: g_grid(c, GREEN), 63: lambda c: g_dline(c, True),
    64: lambda c: g_dline(c, False, True), 65: lambda c: g_dline(c, True, True), 66: g_folder,
}
for base, letter in ((51, "A"), (54, "B"), (57, "X"), (60, "I")):
    OBJECTS[base] = lambda c, l=letter: g_database(c, l)
    OBJECTS[base + 1] = lambda c, l=letter: g_table(c, l)
    OBJECTS[base + 2] = lambda c, l=letter: g_query(c, l)

DESIGNER = {
    0: g_arrow, 1: g_band, 25: g_text, 27: g_hand, 28: g_find, 29: g_edit_text, 30: g_copy_format,
    34: g_report, 35: lambda c: page(c), 36: g_dialog, 37: g_dataset, 39: g_chart, 40: g_band,
    52: g_letter("F", BLUE), 53: g_dataset, 54: g_field, 66: g_folder, 68: g_pencil,
    70: g_letter("E", BLUE), 72: g_dataset, 73: g_letter("P", GREEN), 74: g_letter("M", BLUE), 78: g_letter("C", NAVY), 79: g_letter("E", RED),
    80: g_letter("=", BLUE), 85: g_sum, 86: g_letter("%", BLUE), 97: lambda c: g_watch(c, True),
    98: lambda c: g_watch(c, False), 99: g_inherited,
}


def wizard(index):
    c = Cell(32)
    c.fill(2, 2, 29, 29, WHITE)
    c.frame(2, 2, 29, 29, NAVY)
    c.line(6, 26, 20, 12, BROWN)
    c.line(7, 26, 21, 12, BROWN)
    for dx, dy in ((0, -4), (0, 4), (-4, 0), (4, 0), (3, 3), (-3, -3), (3, -3), (-3, 3)):
        c.line(22, 10, 22 + dx, 10 + dy, YELLOW)
    c.text(5, 5, str(index + 1), NAVY, 2)
    return c


def draw(glyphs, index):
    if index in glyphs:
        c = Cell()
        glyphs[index](c)
        return c
    return numbered(index)


# ---- files ------------------------------------------------------------------

def strip(cells, columns, cell_size):
    rows = (len(cells) + columns - 1) // columns
    width, height = columns * cell_size, rows * cell_size
    px = [[BACK] * width for _ in range(height)]
    for i, c in enumerate(cells):
        ox, oy = (i % columns) * cell_size, (i // columns) * cell_size
        for y in range(cell_size):
            px[oy + y][ox:ox + cell_size] = c.px[y]
    return width, height, px


def bmp(width, height, px):
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for r, g, b in px[y]:
            row += bytes((b, g, r))
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    return header + info + bytes(data)


def gzip_member(payload):
    # MTIME carries the Adler-32 of the payload in the zlib trailer's byte order.
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = compressor.compress(payload) + compressor.flush()
    header = b"\x1f\x8b\x08\x08" + struct.pack(">I", zlib.adler32(payload)) + b"\x02\x00" + b"1\x00"
    trailer = struct.pack("<II", zlib.crc32(payload), len(payload) & 0xFFFFFFFF)
    return header + deflated + trailer


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    designer = []
    for i in range(100):
        normal = draw(DESIGNER, i)
        designer += [normal, normal.disabled()]
    strips = {
        "DesgnButtons": strip(designer, 20, 16),
        "PreviewButtons": strip([draw(PREVIEW, i) for i in range(25)], 25, 16),
        "ObjectButtons": strip([draw(OBJECTS, i) for i in range(70)], 10, 16),
        "WizardButtons": strip([wizard(i) for i in range(6)], 6, 32),
    }
    for name, (width, height, px) in strips.items():
        with open(os.path.join(here, name + ".gz"), "wb") as f:
            f.write(gzip_member(bmp(width, height, px)))


if __name__ == "__main__":
    main()
