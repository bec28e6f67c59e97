#!/usr/bin/env bash
# Builds the library and its examples, writes the example workbooks into
# demo-output/ and shows what independent readers (xlrd, gnumeric) find in them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
out=demo-output
mkdir -p "$out"
./build/bin/formatted_sheet "$out"
./build/bin/xls_report "$out"
for f in "$out"/*.xls; do
  echo "== $f"
  /usr/bin/python3 tests/oracle/xlrd_dump.py "$f" --compact | /usr/bin/python3 tests/oracle/summarise.py
  echo "-- gnumeric reads the first sheet as:"
  ssconvert --export-type=Gnumeric_stf:stf_csv "$f" fd://1 2>/dev/null | head -n 10
done
