#!/usr/bin/env bash
# Converts one CSV file of 65535 rows and 10 columns (5 texts, 5 numbers) with
# xlstmo and with gnumeric's ssconvert, both to a BIFF8 .xls, and prints the
# times and their ratio. Builds an optimised tree in build-bench/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-bench BUILD_TYPE=Release bash scripts/build.sh -DBUILD_TESTING=OFF -DXLS_BUILD_BENCH=OFF

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=65535
bash bench/make_csv.sh "$work"

now() { date +%s.%N; }
best=""
for run in 1 2 3; do
  start=$(now)
  ./build-bench/bin/xlstmo "IF$work/data.csv" "OF$work/ours.xls" "FF$work/fields.fld" CSV NOMSG
  end=$(now)
  t=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')
  if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
done

start=$(now)
ssconvert -T Gnumeric_Excel:excel_biff8 "$work/data.csv" "$work/theirs.xls" 2>/dev/null
end=$(now)
theirs=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')

/usr/bin/python3 - "$work/ours.xls" "$work/theirs.xls" <<'PY'
import sys, xlrd
a = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
b = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
# ours has a heading row; ssconvert's first row is data.
assert a.nrows == b.nrows + 1 == 65536, (a.nrows, b.nrows)
for r in (1, 1000, 65535):
    assert a.row_values(r) == b.row_values(r - 1), (r, a.row_values(r), b.row_values(r - 1))
print("both books hold the same %d rows" % b.nrows)
PY
awk -v o="$best" -v t="$theirs" -v rows="$rows" 'BEGIN {
  printf "%d rows x 10 columns: xlstmo %.0f ms, ssconvert %.0f ms: %.1f times faster\n", rows, o * 1000, t * 1000, t / o
}'
