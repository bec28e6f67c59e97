#!/usr/bin/env python3
"""xlstmo --csv against Python's csv module: the workbook read back by xlrd
holds what csv.reader reads from the same file, numbers as numbers.

usage: csv_import.py XLSTMO
"""
import csv
import io
import os
import subprocess
import sys
import tempfile

import xlrd

xlstmo = sys.argv[1]
text = (
    'Item,Amount,Note,Code\r\n'
    '"pear, green",3.5,"two\nlines",007\r\n'
    '"say ""hi""",-7,"",1e3\r\n'
    'りんご,0.125,"a ""quoted"" word, then\r\na CR LF",+2\r\n'
    '\r\n'
    ' padded ,1.5e-7,"1,234",12.\r\n'
    'TRUE,-0,x"y,.5\r\n'
    '"",,"trailing",\r\n'
    'last line without break,"42"'
)
failures = []
with tempfile.TemporaryDirectory() as tmp:
    src = os.path.join(tmp, "in.csv")
    with open(src, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    with open(src, encoding="utf-8", newline="") as f:
        expected = list(csv.reader(f))
    for flags in ([], ["--biff5"]):
        out = os.path.join(tmp, "out.xls")
        r = subprocess.run([xlstmo, "--csv", src, out] + flags, capture_output=True, timeout=60)
        if r.returncode != 0 or r.stderr:
            failures.append(f"{flags}: status {r.returncode}, {r.stderr!r}")
            continue
        book = xlrd.open_workbook(out, ragged_rows=True)
        sheet = book.sheet_by_index(0)
        if book.nsheets != 1 or sheet.name != "in":
            failures.append(f"{flags}: {book.nsheets} sheets, the first named {sheet.name!r}")
        if sheet.nrows != len(expected):
            failures.append(f"{flags}: {sheet.nrows} rows, csv reads {len(expected)}")
        for r_, row in enumerate(expected):
            width = sheet.row_len(r_) if r_ < sheet.nrows else 0
            for c, field in enumerate(row):
                cell = sheet.cell(r_, c) if c < width else None
                where = f"{flags} row {r_ + 1} field {c + 1} {field!r}"
                if field == "":
                    if cell is not None and cell.ctype != xlrd.XL_CELL_EMPTY:
                        failures.append(f"{where}: got {cell!r}")
                elif cell is None:
                    failures.append(f"{where}: missing")
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    if float(field) != cell.value:
                        failures.append(f"{where}: number {cell.value!r}")
                elif cell.ctype != xlrd.XL_CELL_TEXT or cell.value != field:
                    failures.append(f"{where}: got {cell!r}")
            if width > len(row):
                failures.append(f"{flags} row {r_ + 1}: {width} cells, csv reads {len(row)} fields")
        # What became a number: the fields that read as decimal numbers.
        numbers = {(r_, c) for r_ in range(sheet.nrows) for c in range(sheet.row_len(r_))
                   if sheet.cell_type(r_, c) == xlrd.XL_CELL_NUMBER}
        want = {(1, 1), (1, 3), (2, 1), (2, 3), (3, 1), (3, 3), (5, 1), (5, 3), (6, 1), (6, 3), (8, 1)}
        if numbers != want:
            failures.append(f"{flags}: numbers at {sorted(numbers)}, wanted {sorted(want)}")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
