"""Prints the layout of an exported workbook as people's readers see it.

usage: workbook_layout.py WORKBOOK FOLDER

xlrd reads every sheet: its name, the rows and columns it uses, the cells
it holds (blank formatted cells too) and their texts. LibreOffice (a
profile of its own in FOLDER) converts the workbook into an Office Open
XML workbook, whose drawings give the pictures of each sheet as the cells
they are anchored on: [first column, first row, last column, last row]
(0-based, the last ones where the picture ends). Prints JSON:
{"sheets": [{"name", "rows", "columns", "cells", "texts", "pictures"}]}.
"""
import json
import os
import re
import subprocess
import sys
import zipfile

import xlrd


def pictures_by_sheet(workbook, folder):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--headless",
                    "--norestore", "--convert-to", "xlsx", "--outdir", folder, workbook],
                   check=True, capture_output=True, timeout=600)
    name = os.path.splitext(os.path.basename(workbook))[0] + ".xlsx"
    found = {}
    with zipfile.ZipFile(os.path.join(folder, name)) as package:
        names = package.namelist()
        for member in names:
            sheet = re.fullmatch(r"xl/worksheets/_rels/sheet(\d+)\.xml\.rels", member)
            if not sheet:
                continue
            for drawing in re.findall(r'Target="\.\./drawings/(drawing\d+\.xml)"', package.read(member).decode()):
                xml = package.read("xl/drawings/" + drawing).decode()
                anchors = re.findall(r"<xdr:from>(.*?)</xdr:from>.*?<xdr:to>(.*?)</xdr:to>", xml, re.S)
                cells = []
                for start, end in anchors:
                    cell = lambda part, tag: int(re.search(r"<xdr:%s>(\d+)</xdr:%s>" % (tag, tag), part).group(1))
                    cells.append([cell(start, "col"), cell(start, "row"), cell(end, "col"), cell(end, "row")])
                found.setdefault(int(sheet.group(1)) - 1, []).extend(cells)
    return found


def main():
    workbook, folder = sys.argv[1], sys.argv[2]
    book = xlrd.open_workbook(workbook, formatting_info=True)
    pictures = pictures_by_sheet(workbook, folder)
    sheets = []
    for index, sheet in enumerate(book.sheets()):
        cells = 0
        texts = []
        for r in range(sheet.nrows):
            for cell in sheet.row(r):
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                cells += 1
                if cell.ctype == xlrd.XL_CELL_TEXT and cell.value.strip():
                    texts.append(cell.value)
        sheets.append({"name": sheet.name, "rows": sheet.nrows, "columns": sheet.ncols, "cells": cells,
                       "texts": texts, "pictures": sorted(pictures.get(index, []))})
    print(json.dumps({"sheets": sheets}))


main()
