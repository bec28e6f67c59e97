#!/usr/bin/python3
"""Prints the cell looks of an .xlsx workbook (as LibreOffice saves it) as
JSON: per sheet its name, merged ranges ("A1:F1") and a map from cell address
to font (bold, italic, underline, colour, size, name), fill pattern, borders
(style names) and alignment. Usage: xlsx_looks.py BOOK.xlsx"""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PKG = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def colour(node):
    if node is None:
        return None
    for key in ("rgb", "indexed", "theme"):
        if node.get(key) is not None:
            return key + ":" + node.get(key)
    return None


def fonts(styles):
    out = []
    for f in styles.iterfind(MAIN + "fonts/" + MAIN + "font"):
        def flag(tag):
            n = f.find(MAIN + tag)
            return n is not None and n.get("val", "true") not in ("false", "0")
        u = f.find(MAIN + "u")
        out.append({"bold": flag("b"), "italic": flag("i"), "struck": flag("strike"),
                    "underline": (u.get("val", "single") if u is not None else None),
                    "colour": colour(f.find(MAIN + "color")),
                    "size": float(f.find(MAIN + "sz").get("val")) if f.find(MAIN + "sz") is not None else None,
                    "name": f.find(MAIN + "name").get("val") if f.find(MAIN + "name") is not None else None})
    return out


def fills(styles):
    out = []
    for f in styles.iterfind(MAIN + "fills/" + MAIN + "fill"):
        p = f.find(MAIN + "patternFill")
        out.append({"pattern": p.get("patternType") if p is not None else None,
                    "fg": colour(p.find(MAIN + "fgColor")) if p is not None else None,
                    "bg": colour(p.find(MAIN + "bgColor")) if p is not None else None})
    return out


def borders(styles):
    out = []
    for b in styles.iterfind(MAIN + "borders/" + MAIN + "border"):
        entry = {}
        for side in ("left", "right", "top", "bottom", "diagonal"):
            n = b.find(MAIN + side)
            entry[side] = n.get("style") if n is not None else None
        entry["diagonalUp"] = b.get("diagonalUp") in ("1", "true")
        entry["diagonalDown"] = b.get("diagonalDown") in ("1", "true")
        out.append(entry)
    return out


def main():
    z = zipfile.ZipFile(sys.argv[1])
    styles = ET.fromstring(z.read("xl/styles.xml"))
    font_list, fill_list, border_list = fonts(styles), fills(styles), borders(styles)
    formats = {int(n.get("numFmtId")): n.get("formatCode") for n in styles.iterfind(MAIN + "numFmts/" + MAIN + "numFmt")}
    xfs = []
    for xf in styles.iterfind(MAIN + "cellXfs/" + MAIN + "xf"):
        a = xf.find(MAIN + "alignment")
        align = dict(a.attrib) if a is not None else {}
        fmt = int(xf.get("numFmtId", "0"))
        xfs.append({"font": font_list[int(xf.get("fontId", "0"))], "fill": fill_list[int(xf.get("fillId", "0"))],
                    "border": border_list[int(xf.get("borderId", "0"))], "align": align,
                    "format": formats.get(fmt, fmt)})
    book = ET.fromstring(z.read("xl/workbook.xml"))
    rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels.iterfind(PKG + "Relationship")}
    sheets = []
    for s in book.iterfind(MAIN + "sheets/" + MAIN + "sheet"):
        target = targets[s.get(REL + "id")]
        sheet = ET.fromstring(z.read("xl/" + target.lstrip("/").replace("xl/", "", 1)))
        cells = {}
        for c in sheet.iterfind(MAIN + "sheetData/" + MAIN + "row/" + MAIN + "c"):
            cells[c.get("r")] = xfs[int(c.get("s", "0"))]
        merged = [m.get("ref") for m in sheet.iterfind(MAIN + "mergeCells/" + MAIN + "mergeCell")]
        sheets.append({"name": s.get("name"), "cells": cells, "merged": merged})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)
    print()


main()
