#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) and runs each for a
# bounded time (first argument, seconds; 60 by default), starting from
# workbooks our own writer makes and the inputs kept in tests/fixtures/fuzz:
# read_fuzzer (the reader's queries and template loading) and view_fuzzer
# (the viewer's document and drawing), control_state_fuzzer and vist_state_fuzzer (the
# converter's and the viewer's control saved states).
# An input that breaks the reader is left as build-fuzz/crash-*: copy it into
# tests/fixtures/fuzz/ as NAME.bin so that the unit tests replay it forever.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DXLS_FUZZ=ON -DBUILD_TESTING=OFF -DXLS_BUILD_BENCH=OFF >/dev/null
fi
ninja -C build-fuzz read_fuzzer view_fuzzer control_state_fuzzer vist_state_fuzzer >/dev/null

# Seeds: the example workbooks and the books of other programs kept in
# tests/fixtures/foreign, as whole files and as bare workbook streams.
corpus=build-fuzz/corpus
mkdir -p "$corpus"
bash scripts/build.sh
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
./build/bin/formatted_sheet "$seeds" >/dev/null
cp tests/fixtures/foreign/*.xls "$seeds"/
/usr/bin/python3 - "$seeds" "$corpus" <<'PY'
import os, sys, olefile
src, dst = sys.argv[1], sys.argv[2]
for name in os.listdir(src):
    path = os.path.join(src, name)
    raw = open(path, "rb").read()
    open(os.path.join(dst, name + ".file"), "wb").write(b"\x01" + raw)
    ole = olefile.OleFileIO(path)
    for stream, flag in (("Workbook", b"\x00"), ("Book", b"\x02")):
        if ole.exists(stream):
            open(os.path.join(dst, name + ".stream"), "wb").write(flag + ole.openstream(stream).read())
PY
for fuzzer in read_fuzzer view_fuzzer; do
  mkdir -p "$corpus-$fuzzer"
  cp -n "$corpus"/* "$corpus-$fuzzer"/ 2>/dev/null || true
  echo "$fuzzer:"
  ./build-fuzz/bin/$fuzzer -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -artifact_prefix=build-fuzz/crash- -print_final_stats=0 "$corpus-$fuzzer" tests/fixtures/fuzz 2>&1 | tail -n 3
done

# The controls' saved states, from empty corpora (a short run does).
for fuzzer in control_state_fuzzer vist_state_fuzzer; do
  mkdir -p "$corpus-$fuzzer"
  echo "$fuzzer:"
  ./build-fuzz/bin/$fuzzer -max_total_time="$(( seconds < 20 ? seconds : 20 ))" -timeout=20 \
    -rss_limit_mb=2048 -artifact_prefix=build-fuzz/crash- -print_final_stats=0 "$corpus-$fuzzer" 2>&1 | tail -n 3
done
