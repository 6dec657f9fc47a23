"""Reads a workbook with xlrd (formatting_info on) and prints it as JSON.

Usage: xls_read.py FILE

Cells come as [row, column, type, value, xf]; fonts, XFs, formats and the
palette are listed as xlrd understood them.
"""
import json
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, on_demand=True)
    sheets = []
    for sh in book.sheets():
        cells = []
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                cells.append([r, c, cell.ctype, cell.value, sh.cell_xf_index(r, c)])
        sheets.append({
            "name": sh.name,
            "nrows": sh.nrows,
            "ncols": sh.ncols,
            "cells": cells,
            "merged": [list(m) for m in sh.merged_cells],
            "colwidths": {str(k): v.width for k, v in sh.colinfo_map.items()},
            "colhidden": {str(k): v.hidden for k, v in sh.colinfo_map.items()},
            "rowheights": {str(k): v.height for k, v in sh.rowinfo_map.items()},
            "hbreaks": [list(b) for b in sh.horizontal_page_breaks],
        })
    fonts = [{"name": f.name, "height": f.height, "bold": f.bold, "italic": f.italic,
              "colour": f.colour_index, "weight": f.weight} for f in book.font_list]
    xfs = [{"font": x.font_index, "format": x.format_key,
            "halign": x.alignment.hor_align, "wrap": x.alignment.text_wrapped,
            "valign": x.alignment.vert_align, "rotation": x.alignment.rotation,
            "indent": x.alignment.indent_level,
            "borders": [x.border.left_line_style, x.border.right_line_style,
                        x.border.top_line_style, x.border.bottom_line_style],
            "pattern": x.background.fill_pattern,
            "pattern_colour": x.background.pattern_colour_index,
            "background_colour": x.background.background_colour_index}
           for x in book.xf_list]
    formats = {str(k): v.format_str for k, v in book.format_map.items()}
    palette = {str(k): v for k, v in book.colour_map.items() if v is not None}
    print(json.dumps({"sheets": sheets, "sst": book._sharedstrings, "fonts": fonts,
                      "xfs": xfs, "formats": formats, "palette": palette,
                      "encoding": book.encoding}))


main()
