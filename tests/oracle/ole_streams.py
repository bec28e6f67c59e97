#!/usr/bin/python3
"""Copies the workbook stream ("Workbook" or "Book", in any case) of each
compound file as olefile reads it to OUTDIR/<n>.bin and prints, as JSON, a
list of {"stream": name, "clsid": root class} (null for a file without one).
Usage: ole_streams.py OUTDIR FILE..."""
import json
import os
import sys

import olefile

out = []
for n, path in enumerate(sys.argv[2:]):
    ole = olefile.OleFileIO(path)
    names = {e[0].lower(): e[0] for e in ole.listdir(streams=True, storages=False) if len(e) == 1}
    name = names.get("workbook") or names.get("book")
    if name is None:
        out.append(None)
        continue
    with open(os.path.join(sys.argv[1], "%d.bin" % n), "wb") as f:
        f.write(ole.openstream(name).read())
    out.append({"stream": name, "clsid": ole.root.clsid})
print(json.dumps(out))
