#!/usr/bin/python3
"""Prints what xlrd reads from a workbook as JSON, in the terms of the read
queries: per sheet its name, every non-empty cell with type, value and XF
index, the COLINFO widths and the ROW heights; for the book its fonts (by
font index), number formats (by format index) and XF records.
Usage: xlrd_facts.py BOOK.xls"""
import json
import sys

import xlrd


def xf_facts(xf):
    a, b, g = xf.alignment, xf.border, xf.background
    return {
        "font": xf.font_index, "format": xf.format_key,
        "horz": a.hor_align, "vert": a.vert_align, "wrap": a.text_wrapped,
        "rotation": a.rotation, "indent": a.indent_level, "shrink": a.shrink_to_fit,
        "top": [b.top_line_style, b.top_colour_index],
        "bottom": [b.bottom_line_style, b.bottom_colour_index],
        "left": [b.left_line_style, b.left_colour_index],
        "right": [b.right_line_style, b.right_colour_index],
        "diagonal": [int(b.diag_down) | int(b.diag_up) << 1, b.diag_line_style, b.diag_colour_index],
        "pattern": [g.fill_pattern, g.pattern_colour_index, g.background_colour_index],
    }


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    out = {"biff": book.biff_version, "codepage": book.codepage, "sheets": [],
           "fonts": {}, "formats": {}, "xfs": [xf_facts(xf) for xf in book.xf_list]}
    for i, f in enumerate(book.font_list):
        if i == 4:
            continue  # xlrd's stand-in for the index no file uses
        out["fonts"][str(i)] = {"name": f.name, "height": f.height, "bold": bool(f.bold), "weight": f.weight,
                                "italic": bool(f.italic), "struck": bool(f.struck_out),
                                "colour": f.colour_index, "underline": f.underline_type,
                                "escapement": f.escapement}
    for key, fmt in book.format_map.items():
        out["formats"][str(key)] = fmt.format_str
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                cells.append({"row": r, "col": c, "type": xlrd.sheet.ctype_text[cell.ctype],
                              "value": cell.value, "xf": cell.xf_index})
        out["sheets"].append({
            "name": sheet.name, "cells": cells,
            "colinfo": {str(c): [i.width, i.hidden] for c, i in sheet.colinfo_map.items()},
            "rowinfo": {str(r): [i.height, i.hidden] for r, i in sheet.rowinfo_map.items()},
            "standardwidth": sheet.standardwidth, "defaultrowheight": sheet.default_row_height,
        })
    json.dump(out, sys.stdout, ensure_ascii=False)
    print()


main()
