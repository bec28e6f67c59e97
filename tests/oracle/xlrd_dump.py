#!/usr/bin/python3
"""Prints what xlrd reads from a workbook as JSON: per sheet its name and
cells, and per cell the value with its look (font, number format, alignment,
borders, fill); per sheet also its grid display and the columns and rows that
carry a width, height or hidden flag. Usage: xlrd_dump.py BOOK.xls [--compact]"""
import json
import sys

import xlrd


def look(book, xf_index):
    xf = book.xf_list[xf_index]
    font = book.font_list[xf.font_index]
    b = xf.border
    return {
        "xf": xf_index,
        "font": {"name": font.name, "height": font.height, "bold": bool(font.bold),
                 "italic": bool(font.italic), "colour": font.colour_index,
                 "underline": font.underline_type, "struck": bool(font.struck_out)},
        "format": book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else None,
        "align": {"horz": xf.alignment.hor_align, "vert": xf.alignment.vert_align,
                  "wrap": xf.alignment.text_wrapped, "rotation": xf.alignment.rotation,
                  "indent": xf.alignment.indent_level, "shrink": xf.alignment.shrink_to_fit},
        "border": {"top": [b.top_line_style, b.top_colour_index],
                   "bottom": [b.bottom_line_style, b.bottom_colour_index],
                   "left": [b.left_line_style, b.left_colour_index],
                   "right": [b.right_line_style, b.right_colour_index]},
        "fill": {"pattern": xf.background.fill_pattern,
                 "fore": xf.background.pattern_colour_index,
                 "back": xf.background.background_colour_index},
    }


def main():
    path = sys.argv[1]
    compact = "--compact" in sys.argv
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"biff": book.biff_version, "codepage": book.codepage, "sheets": []}
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                entry = {"row": r, "col": c, "type": xlrd.sheet.ctype_text[cell.ctype], "value": cell.value}
                if not compact:
                    entry["look"] = look(book, cell.xf_index)
                cells.append(entry)
        info = {"name": sheet.name, "nrows": sheet.nrows, "ncols": sheet.ncols, "cells": cells,
                "merged": [list(m) for m in sheet.merged_cells],
                "showGrid": bool(sheet.show_grid_lines),
                "cols": {str(c): {"width": i.width, "hidden": bool(i.hidden), "xf": i.xf_index}
                         for c, i in sorted(sheet.colinfo_map.items())},
                "rows": {str(r): {"height": i.height, "hidden": bool(i.hidden)}
                         for r, i in sorted(sheet.rowinfo_map.items())}}
        out["sheets"].append(info)
    json.dump(out, sys.stdout, ensure_ascii=False, indent=None if compact else 1)
    print()


main()
