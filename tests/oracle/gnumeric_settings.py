#!/usr/bin/python3
"""Prints the sheet settings gnumeric reads from a workbook as JSON: per sheet
its name, grid display, page setup (paper, orientation, scale, margins in
points) and the columns and rows that differ from the defaults.
Usage: gnumeric_settings.py BOOK.xls"""
import gzip
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {"gnm": "http://www.gnumeric.org/v10.dtd"}


def text(node, path):
    found = node.find(path, NS)
    return found.text if found is not None else None


def main():
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "book.gnumeric")
        subprocess.run(["ssconvert", sys.argv[1], out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with gzip.open(out) as f:
            root = ET.parse(f).getroot()
    sheets = []
    for sheet in root.findall("gnm:Sheets/gnm:Sheet", NS):
        info = {"name": text(sheet, "gnm:Name"), "hideGrid": sheet.get("HideGrid") == "1"}
        pi = sheet.find("gnm:PrintInformation", NS)
        if pi is not None:
            margins = pi.find("gnm:Margins", NS)
            info["margins"] = {m.tag.split("}")[1]: float(m.get("Points")) for m in margins} if margins is not None else {}
            scale = pi.find("gnm:Scale", NS)
            info["scale"] = float(scale.get("percentage")) if scale is not None and scale.get("percentage") else None
            info["orientation"] = text(pi, "gnm:orientation")
            info["paper"] = text(pi, "gnm:paper")
        info["cols"] = [{"no": int(c.get("No")), "count": int(c.get("Count", "1")), "unit": float(c.get("Unit")),
                         "hidden": c.get("Hidden") == "1"} for c in sheet.findall("gnm:Cols/gnm:ColInfo", NS)]
        info["rows"] = [{"no": int(r.get("No")), "count": int(r.get("Count", "1")), "unit": float(r.get("Unit")),
                         "hidden": r.get("Hidden") == "1"} for r in sheet.findall("gnm:Rows/gnm:RowInfo", NS)]
        sheets.append(info)
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)
    print()


main()
