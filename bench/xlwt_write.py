#!/usr/bin/python3
"""The same sheet as write_bench.cpp, written with xlwt, for a side-by-side time."""
import sys
import time

import xlwt

ROWS, COLS = 65536, 16
texts = ["text %d" % i for i in range(1000)]
start = time.perf_counter()
book = xlwt.Workbook()
sheet = book.add_sheet("Sheet1")
for r in range(ROWS):
    row = sheet.row(r)
    for c in range(COLS):
        if c % 4 == 0:
            row.write(c, texts[(r * 7 + c) % 1000])
        else:
            row.write(c, r * 0.5 + c)
    if r % 1000 == 999:
        sheet.flush_row_data()
book.save(sys.argv[1] if len(sys.argv) > 1 else "/tmp/xlwt-bench.xls")
print("xlwt_seconds %.3f" % (time.perf_counter() - start))
