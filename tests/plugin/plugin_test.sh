#!/usr/bin/env bash
# The plug-in in a stand-in browser on a virtual screen: a two-sheet book
# written by xlwt is streamed into embedded views with various parameters.
# Usage: plugin_test.sh PLUGIN_HOST LIBRARY REFERENCE_DIR OUT_DIR (under xvfb-run).
set -euo pipefail
host=$1 library=$2 refs=$3 out=$4
rm -rf "$out"
mkdir -p "$out/tmp"
/usr/bin/python3 - "$out/book.xls" <<'PY'
import sys, xlwt
book = xlwt.Workbook()
for name, first in (("First", 1), ("Second", 100)):
    sheet = book.add_sheet(name)
    sheet.write(0, 0, name + " sheet")
    for r in range(1, 12):
        for c in range(4):
            sheet.write(r, c, first * r + c)
book.save(sys.argv[1])
PY
# No accessibility bus: its D-Bus connection would outlive the run as a leak.
NO_AT_BRIDGE=1 TMPDIR="$out/tmp" LD_PRELOAD="${XLS_TEST_PRELOAD:-}" "$host" "$library" "$out/book.xls" "$out" "$refs"
