#!/usr/bin/python3
"""Writes the workbook the reader tests read: values of every kind, Japanese
text, long shared strings, formulas, looks, column widths, row heights and a
page set-up, spread over three sheets. Usage: xlwt_book.py OUT.xls"""
import sys

import xlwt


def main():
    path = sys.argv[1]
    book = xlwt.Workbook(encoding="utf-8")

    values = book.add_sheet("Values")
    values.write(0, 0, "Name")
    values.write(0, 1, "数量")
    values.write(0, 2, "x" * 300)
    # Long enough to be cut by a record boundary whatever comes before it.
    values.write(0, 3, "a" * 8000 + "漢字かな" * 300)
    values.write(0, 4, "")
    numbers = [1, 1.5, 12.34, 1e-7, -536870912, 2147483648, 123456789.123, -2.5, 0, 100]
    for i, v in enumerate(numbers):
        values.write(1, i, v)
    values.write(2, 0, True)
    values.write(2, 1, False)
    values.row(2).set_cell_error(2, "#DIV/0!")
    values.row(2).set_cell_error(3, 0x2A)
    values.write(3, 0, xlwt.Formula("B2*2"))
    values.write(3, 1, xlwt.Formula('"ab"&"cd"'))
    values.write(3, 2, xlwt.Formula("1=1"))
    values.write(3, 3, xlwt.Formula("1/0"))
    values.write(3, 4, xlwt.Formula('""'))
    values.write(3, 5, xlwt.Formula('B1&"です"'))
    values.write(3, 6, xlwt.Formula("B2+0.5"))
    for c in range(1, 6):
        values.write(4, c, c * 10)  # a run of small integers
    values.write(5, 0, "after gap")
    values.write(5, 7, "far")

    styles = [
        ("font: name Arial, height 280, bold on, italic on, colour red, underline single", "font"),
        ("font: name ＭＳ 明朝, height 180, struck_out on", "japanese font"),
        ("font: escapement superscript", "superscript"),
        ("align: horiz right, vert top, wrap on", "alignment"),
        ("align: rotation 45, horiz left, indent 2, shrink_to_fit on", "rotation"),
        ("borders: top thin, bottom thick, left dashed, right double, top_colour red, bottom_colour blue", "borders"),
        ("pattern: pattern solid, fore_colour yellow", "solid fill"),
        ("pattern: pattern fine_dots, fore_colour green, back_colour gray25", "pattern fill"),
    ]
    for i, (spec, text) in enumerate(styles):
        values.write(6 + i, 0, text, xlwt.easyxf(spec))
    values.write(14, 0, 1234.5, xlwt.easyxf(num_format_str="0.000"))
    values.write(14, 1, 1234.5, xlwt.easyxf(num_format_str="#,##0"))
    values.write(14, 2, 40000, xlwt.easyxf(num_format_str="yyyy/mm/dd"))
    values.write(14, 3, 0.25, xlwt.easyxf(num_format_str="0.00%"))
    values.write(15, 0, "styled blanks follow")
    for c in range(1, 4):
        values.write(15, c, None, xlwt.easyxf("pattern: pattern solid, fore_colour yellow"))

    values.col(0).width = 5000
    values.col(1).hidden = True
    values.col(2).width = 3000
    values.col(3).width = 3000
    values.row(6).height = 600
    values.row(6).height_mismatch = True
    values.row(7).hidden = True
    values.row(8).height = 300
    values.row(8).height_mismatch = True
    values.paper_size_code = 9
    values.print_scaling = 80
    values.portrait = False
    values.left_margin = 1.0
    values.top_margin = 1.5
    values.right_margin = 0.5
    values.bottom_margin = 2.0

    many = book.add_sheet("シート二")
    for r in range(0, 200, 2):
        many.write(r, 0, r)
        many.write(r, 1, "row %d" % r)
        many.write(r, 2, r / 4.0)
    many.write(201, 3, "行の終わり")

    book.add_sheet("Empty")
    book.save(path)


main()
