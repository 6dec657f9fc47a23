"""Prints the text of every table cell of an HTML document, one cell a line.

The document is read by python3's own html.parser: character references are
resolved, tags removed, blanks (non-breaking ones too) simplified; cells
without text are left out, and so is everything outside the cells.
"""
import sys
from html.parser import HTMLParser


class CellTexts(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.cell = None
        self.cells = []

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
            text = " ".join("".join(self.cell).split())
            if text:
                self.cells.append(text)
        self.cell = None


def main():
    with open(sys.argv[1], encoding="utf-8") as document:
        parser = CellTexts()
        parser.feed(document.read())
        parser.close()
    for text in parser.cells:
        print(text)


if __name__ == "__main__":
    main()
