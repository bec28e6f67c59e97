#!/usr/bin/python3
"""Prints the formulas of a workbook saved by LibreOffice as .xlsx or by
gnumeric as .gnumeric, as JSON: a list of sheets, each with its name and a map
from cell address ("E11") to formula text without the leading "=".
Usage: formula_text.py BOOK.xlsx|BOOK.gnumeric"""
import gzip
import json
import sys
import zipfile
import xml.etree.ElementTree as ET


def address(row, col):
    letters = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return "%s%d" % (letters, row + 1)


def from_gnumeric(path):
    ns = {"gnm": "http://www.gnumeric.org/v10.dtd"}
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    root = ET.fromstring(data)
    sheets = []
    for sheet in root.iterfind("gnm:Sheets/gnm:Sheet", ns):
        shared = {}
        formulas = {}
        for cell in sheet.iterfind("gnm:Cells/gnm:Cell", ns):
            text = cell.text or ""
            expr_id = cell.get("ExprID")
            if expr_id is not None:
                if text:
                    shared[expr_id] = text
                else:
                    text = shared.get(expr_id, "")
            # Formulas carry no value type; a text cell may also begin with "=".
            if text.startswith("=") and cell.get("ValueType") is None:
                formulas[address(int(cell.get("Row")), int(cell.get("Col")))] = text[1:]
        sheets.append({"name": sheet.findtext("gnm:Name", default="", namespaces=ns), "formulas": formulas})
    return sheets


def from_xlsx(path):
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    rel = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
    sheets = []
    with zipfile.ZipFile(path) as z:
        book = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels}
        for s in book.iter(main + "sheet"):
            target = targets[s.get(rel + "id")]
            target = target.lstrip("/")
            if not target.startswith("xl/"):
                target = "xl/" + target
            root = ET.fromstring(z.read(target))
            formulas = {}
            for c in root.iter(main + "c"):
                f = c.find(main + "f")
                if f is not None and f.text:
                    formulas[c.get("r")] = f.text
            sheets.append({"name": s.get("name"), "formulas": formulas})
    return sheets


def main():
    path = sys.argv[1]
    sheets = from_xlsx(path) if path.endswith(".xlsx") else from_gnumeric(path)
    json.dump(sheets, sys.stdout, ensure_ascii=False)
    print()


main()
