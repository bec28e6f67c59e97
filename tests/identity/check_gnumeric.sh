#!/bin/bash
# Opens a choice of the identity books in gnumeric (ssconvert) and fails on
# anything it says on standard error, but for its one complaint whose cause
# is not ours: gnumeric's table of font widths lacks the Japanese default
# fonts ("unknown widths for font 'ＭＳ Ｐゴシック', guessing").
# Usage: check_gnumeric.sh IDENTITY_BOOKS FIXTURE_DIR
set -euo pipefail
books=$1 fixtures=$2
if ! command -v ssconvert >/dev/null; then
  echo "check_gnumeric: ssconvert is not installed; skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$books" "$work" "$fixtures/foreign/numbers.xls" "$fixtures/foreign/merge-order.xls" "$fixtures/foreign/cp1252-biff5.xls"

# Hidden rows, a BIFF5 template in code page 1252 (renamed and not), sheets
# added and deleted, widths.
status=0
for name in new95-hide-row new97-hide-row foreign-numbers-hide-row foreign-cp1252-biff5-hide-row \
    foreign-cp1252-biff5-grid-on foreign-cp1252-biff5-rename tpl95-delete-sheet tpl97-add-sheets \
    new95-widths tpl97-none foreign-cp1252-biff5-delete-sheet; do
  book="$work/$name.xls"
  if ! ssconvert --export-type=Gnumeric_stf:stf_csv "$book" "$work/out.csv" >/dev/null 2>"$work/err"; then
    echo "check_gnumeric: ssconvert cannot convert $name.xls" >&2
    status=1
  fi
  if grep -v -e '^$' -e 'unknown widths for font' "$work/err" >"$work/ours"; then
    echo "check_gnumeric: gnumeric complains about $name.xls:" >&2
    cat "$work/ours" >&2
    status=1
  fi
done
exit $status
