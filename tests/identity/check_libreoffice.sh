#!/bin/bash
# Converts written books to CSV with LibreOffice (every sheet) and with
# gnumeric (ssconvert, the first sheet), and fails on a book LibreOffice
# cannot convert or whose first sheet it reads differently from gnumeric.
# LibreOffice starts once for all books, with a profile of its own.
# Usage: check_libreoffice.sh IDENTITY_BOOKS FIXTURE_DIR [BOOK_NAME...]
#   Without book names every identity book is converted (a few minutes);
#   with names (without .xls) only those.
set -euo pipefail
books=$1 fixtures=$2
shift 2
for program in soffice ssconvert; do
  if ! command -v "$program" >/dev/null; then
    echo "check_libreoffice: $program is not installed; skipped"
    exit 0
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/books" "$work/lo" "$work/gn" "$work/profile"
"$books" "$work/books" "$fixtures/foreign/numbers.xls" "$fixtures/foreign/merge-order.xls" \
  "$fixtures/foreign/cp1252-biff5.xls"

chosen=()
if [ $# -gt 0 ]; then
  for name in "$@"; do chosen+=("$work/books/$name.xls"); done
else
  chosen=("$work/books"/*.xls)
fi

# 44,34,UTF8: comma, double quotes, UTF-8; the last field -1 writes every
# sheet to BOOK-SHEETNAME.csv.
filter='csv:Text - txt - csv (StarCalc):44,34,UTF8,1,,0,false,true,false,false,false,-1'
if ! timeout 600 soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
    --convert-to "$filter" --outdir "$work/lo" "${chosen[@]}" >"$work/lo.log" 2>&1; then
  echo "check_libreoffice: soffice failed:" >&2
  cat "$work/lo.log" >&2
  exit 1
fi

status=0
for book in "${chosen[@]}"; do
  name=$(basename "$book" .xls)
  shopt -s nullglob
  sheets=("$work/lo/$name"-*.csv)
  shopt -u nullglob
  if [ ${#sheets[@]} -eq 0 ]; then
    echo "check_libreoffice: LibreOffice made nothing of $name.xls" >&2
    status=1
    continue
  fi
  # The first sheet in the order of the book, as gnumeric reads it.
  if ! ssconvert --export-type=Gnumeric_stf:stf_csv "$book" "$work/gn/$name.csv" >/dev/null 2>&1; then
    echo "check_libreoffice: gnumeric cannot convert $name.xls" >&2
    status=1
    continue
  fi
  # LibreOffice names its files after the sheets; one of them must hold
  # what gnumeric wrote of the first sheet. The two write numbers to
  # different precision and quote differently; rows of nothing are no row.
  if ! python3 - "$work/gn/$name.csv" "${sheets[@]}" <<'PY'
import csv, math, sys

def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [r for r in csv.reader(f) if any(c.strip() for c in r)]

def same(a, b):
    if a == b:
        return True
    try:
        x, y = float(a), float(b)
    except ValueError:
        return False
    return math.isclose(x, y, rel_tol=1e-12, abs_tol=0.0)

def alike(p, q):
    if len(p) != len(q):
        return False
    for r, s in zip(p, q):
        width = max(len(r), len(s))
        r, s = r + [""] * (width - len(r)), s + [""] * (width - len(s))
        if not all(same(a, b) for a, b in zip(r, s)):
            return False
    return True

gnumeric = rows(sys.argv[1])
if any(alike(rows(sheet), gnumeric) for sheet in sys.argv[2:]):
    sys.exit(0)
first = rows(sys.argv[2])
for i, (r, s) in enumerate(zip(first, gnumeric)):
    if r != s:
        print(f"  row {i + 1}: LibreOffice {r[:6]} gnumeric {s[:6]}", file=sys.stderr)
        break
else:
    print(f"  {len(first)} rows against {len(gnumeric)}", file=sys.stderr)
sys.exit(1)
PY
  then
    echo "check_libreoffice: LibreOffice and gnumeric read $name.xls differently" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check_libreoffice: ${#chosen[@]} books read alike"
exit $status
