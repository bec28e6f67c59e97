#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (unless XLS_SKIP_SANITIZE=1), then the reader fuzzer for a bounded time
# (XLS_FUZZ_SECONDS, 60 by default; XLS_SKIP_FUZZ=1 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
root=$PWD

bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$jobs")

if [ "${XLS_SKIP_SANITIZE:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug bash scripts/build.sh -DXLS_SANITIZE=ON -DXLS_BUILD_BENCH=OFF
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
fi

if [ "${XLS_SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh "${XLS_FUZZ_SECONDS:-60}"
fi
