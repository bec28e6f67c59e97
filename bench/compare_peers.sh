#!/usr/bin/env bash
# Ours and the peers side by side on the bench book W (65536 rows x 16
# columns, every fourth column text from 1000 strings, BIFF8), interleaved,
# RUNS rounds (default 3); prints the medians of wall and CPU seconds, the peak
# memory and the ratios. Also 16 x W (one round) unless XLS_PEERS_QUICK=1.
#   write (row and column order) vs xlwt and cp; read (iterator) vs xlrd and
#   cat; xlsdump vs the iterator; open-for-change vs write; CSV conversion vs
#   ssconvert; first and last screen of xlsrender.
# Builds an optimised tree in build-bench/ first, unless XLS_BENCH_BIN names
# a folder holding timed, xls_jobs, xlsdump, xlsrender and xlstmo already.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
bin=${XLS_BENCH_BIN:-}
if [ -z "$bin" ]; then
  BUILD_DIR=build-bench BUILD_TYPE=Release BUILD_TARGETS="timed xls_jobs xlsdump xlsrender xlstmo xlstmo2_code_table" \
    bash scripts/build.sh -DBUILD_TESTING=OFF
  bin=build-bench/bin
fi
peers=(/usr/bin/python3 bench/peers.py)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A wall cpu mem
order=()

# timed NAME COMMAND...: one run; its standard output is thrown away.
timed() {
  local name=$1 e u s m
  shift
  if ! "$bin/timed" "$work/time" "$@" 2>"$work/err"; then
    cat "$work/err" >&2
    echo "compare_peers: $name failed" >&2
    exit 1
  fi
  read -r e u s m <"$work/time"
  [ -n "${wall[$name]+set}" ] || order+=("$name")
  wall[$name]+="$e "
  cpu[$name]+="$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }') "
  mem[$name]+="$m "
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
w() { echo "${wall[$1]}" | median; }
c() { echo "${cpu[$1]}" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }

# The inputs: W as we write it, and a CSV file of 65535 rows x 10 columns.
"$bin/xls_jobs" write "$work/W.xls" 1
bash bench/make_csv.sh "$work"

for ((round = 1; round <= runs; round++)); do
  echo "round $round of $runs" >&2
  timed "write W, rows" "$bin/xls_jobs" write "$work/out.xls" 1
  timed "write W, columns" "$bin/xls_jobs" write "$work/out.xls" 1 columns
  timed "write W, RK numbers" "$bin/xls_jobs" write "$work/rk.xls" 1 rk
  timed "xlwt write W" "${peers[@]}" xlwt-write "$work/xlwt.xls" 1
  timed "cp W" cp "$work/W.xls" "$work/copy.xls"
  # The copy made as safe as our write, which syncs the file before it
  # replaces the old one.
  timed "cp W + fsync" sh -c 'cp "$1" "$2" && sync "$2"' sh "$work/W.xls" "$work/copy.xls"
  timed "read W" "$bin/xls_jobs" read "$work/W.xls"
  timed "xlrd read W" "${peers[@]}" xlrd-read "$work/W.xls"
  timed "cat W" cat "$work/W.xls"
  timed "xlsdump W" "$bin/xlsdump" "$work/W.xls"
  cp "$work/W.xls" "$work/change.xls"
  timed "change one cell of W" "$bin/xls_jobs" change "$work/change.xls"
  timed "xlstmo CSV" "$bin/xlstmo" "IF$work/data.csv" "OF$work/csv.xls" "FF$work/fields.fld" CSV NOMSG
  timed "ssconvert CSV" ssconvert -T Gnumeric_Excel:excel_biff8 "$work/data.csv" "$work/ssconvert.xls"
  timed "xlsrender first screen" "$bin/xlsrender" "$work/W.xls" -o "$work/first.png"
  timed "xlsrender last screen" "$bin/xlsrender" "$work/W.xls" -o "$work/last.png" --first-row=65500
done
if [ "${XLS_PEERS_QUICK:-0}" != 1 ]; then
  echo "16 x W, one round" >&2
  timed "write 16 x W" "$bin/xls_jobs" write "$work/out16.xls" 16
  timed "xlwt write 16 x W" "${peers[@]}" xlwt-write "$work/xlwt16.xls" 16
  timed "read 16 x W" "$bin/xls_jobs" read "$work/out16.xls"
  timed "xlrd read 16 x W" "${peers[@]}" xlrd-read "$work/out16.xls"
fi

printf '%-26s %9s %9s %9s\n' job "wall s" "CPU s" "peak MB"
for name in "${order[@]}"; do
  printf '%-26s %9.4f %9.4f %9.1f\n' "$name" "$(w "$name")" "$(c "$name")" \
    "$(echo "${mem[$name]}" | median | awk '{ print $1 / 1024 }')"
done
echo
echo "write W vs xlwt, CPU:               $(ratio "$(c "xlwt write W")" "$(c "write W, rows")") x faster"
echo "write W vs cp, wall:                $(ratio "$(w "write W, rows")" "$(w "cp W")") x the copy"
echo "write W vs cp + fsync, wall:        $(ratio "$(w "write W, rows")" "$(w "cp W + fsync")") x the copy"
echo "write W vs cp, CPU:                 $(ratio "$(c "write W, rows")" "$(c "cp W")") x the copy"
echo "W with RK numbers:                  $(stat -c %s "$work/rk.xls") bytes against $(stat -c %s "$work/W.xls")" \
  "($(awk -v a="$(stat -c %s "$work/rk.xls")" -v b="$(stat -c %s "$work/W.xls")" 'BEGIN { printf "%.1f", 100 * (1 - a / b) }') % smaller)"
echo "read W vs xlrd, CPU:                $(ratio "$(c "xlrd read W")" "$(c "read W")") x faster"
echo "read W vs cat, wall:                $(ratio "$(w "read W")" "$(w "cat W")") x the cat"
echo "xlsdump vs the iterator, wall:      $(ratio "$(w "xlsdump W")" "$(w "read W")") x"
echo "change one cell vs write W, wall:   $(ratio "$(w "change one cell of W")" "$(w "write W, rows")") x"
echo "change one cell vs write W, CPU:    $(ratio "$(c "change one cell of W")" "$(c "write W, rows")") x"
echo "xlstmo vs ssconvert, wall:          $(ratio "$(w "ssconvert CSV")" "$(w "xlstmo CSV")") x faster"
echo "xlsrender last vs first screen:     $(ratio "$(w "xlsrender last screen")" "$(w "xlsrender first screen")") x"
if [ "${XLS_PEERS_QUICK:-0}" != 1 ]; then
  echo "write 16 x W vs xlwt, CPU:          $(ratio "$(c "xlwt write 16 x W")" "$(c "write 16 x W")") x faster"
  echo "read 16 x W vs xlrd, CPU:           $(ratio "$(c "xlrd read 16 x W")" "$(c "read 16 x W")") x faster"
fi
