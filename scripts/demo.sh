#!/usr/bin/env bash
# Builds the libraries, programs and examples (not the tests) and shows what the system does: writes the example
# workbooks into demo-output/, shows what independent readers (xlrd, gnumeric)
# and our own reader (xlsdump) find in them, draws them as the viewer shows
# them (PNG and PDF), then converts a Japanese CSV file into a workbook with
# the converter.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_TARGETS=programs bash scripts/build.sh
out=demo-output
rm -rf "$out"
mkdir -p "$out"

./build/bin/formatted_sheet "$out"
./build/bin/xls_report "$out"
for f in "$out"/*.xls; do
  echo "== $f"
  /usr/bin/python3 tests/oracle/xlrd_dump.py "$f" --compact | /usr/bin/python3 tests/oracle/summarise.py
  echo "-- gnumeric reads the first sheet as (its complaints, if any, on standard error):"
  ssconvert --export-type=Gnumeric_stf:stf_csv "$f" fd://1 | head -n 10
  echo "-- xlsdump (our reader) prints:"
  ./build/bin/xlsdump "$f" | head -n 11
done

echo "== viewer: the example books drawn by xlsrender"
./build/bin/xlsrender "$out/xls_report97.xls" -o "$out/xls_report97.png" --size 900x460
./build/bin/xlsrender "$out/xls_report95.xls" -o "$out/xls_report95-zoom50.png" --size 480x260 --zoom 50
./build/bin/xlsrender "$out/xls_report97.xls" -o "$out/xls_report97-zoom200.png" --size 1400x800 --zoom 200
./build/bin/xlsrender "$out/report-biff8.xls" -o "$out/report-biff8.pdf" --size 800x500
./build/bin/xlsrender "$out/invoice.xls" -o "$out/invoice.png" --size 500x200 --no-grid
ls -l "$out"/*.png "$out"/*.pdf

echo "== converter: a CSV file in code page 932 with a field definition file"
printf '売上明細,W20/B,F12/R,,W3\n品名,ANK\n数量,NUMJ\n単価,NUMJ\n備考,ANK\n' | iconv -f UTF-8 -t CP932 > "$out/sales.fld"
printf 'りんご,120,98.5,"赤い, 甘い"\r\nみかん,340,45,"小粒"\r\nぶどう,75,380.25,\r\n' | iconv -f UTF-8 -t CP932 > "$out/sales.csv"
./build/bin/xlstmo "IF$out/sales.csv" "OF$out/sales.xls" "FF$out/sales.fld" CSV
echo "-- xlsdump $out/sales.xls:"
./build/bin/xlsdump "$out/sales.xls" | head -n 6

echo "== converter: a plain UTF-8 CSV file, quoted fields and numbers, without a field file"
printf 'name,amount,note\n"pear, green",3.5,"two\nlines"\nりんご,-7,"say ""hi"""\n' > "$out/plain.csv"
./build/bin/xlstmo --csv "$out/plain.csv" "$out/plain.xls" --sheet Prices
./build/bin/xlsdump "$out/plain.xls"
