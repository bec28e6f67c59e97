#!/usr/bin/python3
"""Turns xlrd_dump.py's JSON (on standard input) into a short text listing."""
import json
import sys

book = json.load(sys.stdin)
print("xlrd reads BIFF %s, %d sheet(s)" % (book["biff"], len(book["sheets"])))
for sheet in book["sheets"]:
    print("  sheet %r: %d rows x %d columns" % (sheet["name"], sheet["nrows"], sheet["ncols"]))
    for cell in sheet["cells"][:40]:
        if cell["type"] == "blank":
            continue
        print("    %s%d = %r" % (chr(65 + cell["col"]) if cell["col"] < 26 else "?", cell["row"] + 1, cell["value"]))
    if sheet["merged"]:
        print("    merged:", sheet["merged"])
