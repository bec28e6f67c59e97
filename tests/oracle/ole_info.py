#!/usr/bin/python3
"""Lists a compound file as olefile sees it, one line per element, sorted:
'root <clsid>', 'storage <path> <clsid>', 'stream <path> <size> <sha1>'."""
import hashlib
import sys

import olefile

ole = olefile.OleFileIO(sys.argv[1])
lines = ["root " + ole.root.clsid]
for entry in ole.listdir(streams=True, storages=True):
    name = "/".join(entry)
    kind = ole.get_type(entry)
    if kind == olefile.STGTY_STREAM:
        data = ole.openstream(entry).read()
        lines.append("stream %s %d %s" % (name, len(data), hashlib.sha1(data).hexdigest()))
    elif kind == olefile.STGTY_STORAGE:
        lines.append("storage %s %s" % (name, ole.getclsid(entry)))
print("\n".join(sorted(lines)))
