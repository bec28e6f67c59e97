#!/usr/bin/python3
"""The peers' side of the comparison, one job per process:
  peers.py xlwt-write PATH [SHEETS]   the bench book with xlwt
  peers.py xlrd-read PATH             every cell of every sheet with xlrd
"""
import sys


def xlwt_write(path, sheets):
    import xlwt
    texts = ["text %d" % i for i in range(1000)]
    book = xlwt.Workbook()
    for s in range(sheets):
        sheet = book.add_sheet("Sheet%d" % (s + 1))
        for r in range(65536):
            row = sheet.row(r)
            for c in range(16):
                row.write(c, texts[(r * 7 + c) % 1000] if c % 4 == 0 else r * 0.5 + c)
            if r % 1000 == 999:
                sheet.flush_row_data()
    book.save(path)


def xlrd_read(path):
    import xlrd
    book = xlrd.open_workbook(path, on_demand=True)
    cells, total = 0, 0.0
    for s in range(book.nsheets):
        sheet = book.sheet_by_index(s)
        for r in range(sheet.nrows):
            for value in sheet.row_values(r):
                cells += 1
                if isinstance(value, float):
                    total += value
        book.unload_sheet(s)
    print("%d cells, sum %.1f" % (cells, total))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "xlwt-write":
        xlwt_write(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    elif len(sys.argv) == 3 and sys.argv[1] == "xlrd-read":
        xlrd_read(sys.argv[2])
    else:
        sys.exit(__doc__)
