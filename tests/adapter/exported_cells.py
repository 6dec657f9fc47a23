"""Reads the cells of an exported workbook as people's readers see them.

usage: exported_cells.py WORKBOOK FOLDER

LibreOffice (a profile of its own in FOLDER) converts the workbook (an Excel
97-2003 workbook, an OpenDocument spreadsheet or an Excel 2003 XML
spreadsheet) to CSV with every cell's text as shown, and, unless it is one
already, to an Excel 97-2003 workbook, which xlrd reads: the kind of every
cell (1 text, 2 number, 3 date) and its value. Prints the first sheet's
cells as JSON: [[row, column, kind, value, shown text], ...].
"""
import csv
import json
import os
import shutil
import subprocess
import sys

import xlrd

# Comma separated, double quotes, UTF-8, from line 1; texts quoted, cells as shown.
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"


def convert(workbook, target, folder):
    """The workbook converted by LibreOffice into FOLDER; the new file's path."""
    with open(workbook, "rb") as source:
        xml = source.read(5) == b"<?xml"
    args = ["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--headless",
            "--norestore"]
    if xml:
        args.append("--infilter=MS Excel 2003 XML")
    out = os.path.join(folder, "converted")
    subprocess.run(args + ["--convert-to", target, "--outdir", out, workbook], check=True,
                   capture_output=True, timeout=180)
    name = os.path.splitext(os.path.basename(workbook))[0] + "." + target.split(":")[0]
    return os.path.join(out, name)


def main():
    workbook, folder = sys.argv[1:3]
    with open(convert(workbook, CSV_FILTER, folder), encoding="utf-8", newline="") as shown_file:
        shown = list(csv.reader(shown_file))
    binary = workbook
    with open(workbook, "rb") as source:
        if source.read(4) != b"\xd0\xcf\x11\xe0":
            copy = os.path.join(folder, "workbook" + os.path.splitext(workbook)[1])
            shutil.copy(workbook, copy)
            binary = convert(copy, "xls", folder)
    sheet = xlrd.open_workbook(binary).sheet_by_index(0)
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            text = shown[r][c] if r < len(shown) and c < len(shown[r]) else None
            cells.append([r, c, cell.ctype, cell.value, text])
    print(json.dumps(cells))


main()
