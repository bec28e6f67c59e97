#!/usr/bin/env bash
# Runs the write benchmark and xlwt on the same cells and prints the speed ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
./build/bin/write_bench --benchmark_format=console | tee /tmp/xls-bench.txt
ours=$(awk '/BM_WriteRowByRow/ {print $2; exit}' /tmp/xls-bench.txt)
xlwt=$(/usr/bin/python3 bench/xlwt_write.py /tmp/xlwt-bench.xls | awk '{print $2}')
rm -f /tmp/xlwt-bench.xls
awk -v o="$ours" -v x="$xlwt" 'BEGIN { printf "row by row: ours %.0f ms, xlwt %.0f ms: %.1f times faster\n", o, x * 1000, x * 1000 / o }'
