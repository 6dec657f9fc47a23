"""Prints the texts exported files hold, one a line, as a reader finds them.

Usage: export_texts.py KIND FILE...

KIND is xls (xlrd: every cell of every sheet), csv (python's csv module:
every field), html (python's html.parser: every table cell) or text (every
line). Blank texts are left out.
"""
import csv
import sys
from html.parser import HTMLParser


class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.cell = None
        self.texts = []

    def handle_starttag(self, tag, attrs):
        if tag == "td":
            self.end_cell()
            self.cell = []
        elif tag == "br" and self.cell is not None:
            self.cell.append(" ")

    def handle_endtag(self, tag):
        if tag in ("td", "tr", "table"):
            self.end_cell()

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)

    def end_cell(self):
        if self.cell is not None:
            self.texts.append("".join(self.cell))
        self.cell = None


def texts(kind, path):
    if kind == "xls":
        import xlrd
        book = xlrd.open_workbook(path, on_demand=True)
        for sheet in book.sheets():
            for r in range(sheet.nrows):
                for value in sheet.row_values(r):
                    yield str(value)
    elif kind == "csv":
        with open(path, encoding="utf-8", errors="replace", newline="") as f:
            for row in csv.reader(f):
                yield from row
    elif kind == "html":
        parser = Cells()
        with open(path, encoding="utf-8") as f:
            parser.feed(f.read())
        parser.close()
        yield from parser.texts
    else:
        with open(path, encoding="utf-8", errors="replace") as f:
            yield from f.read().splitlines()


def main():
    kind = sys.argv[1]
    for path in sys.argv[2:]:
        for text in texts(kind, path):
            if text.strip():
                print(" ".join(text.split()))


main()
