#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with the given extra CMake
# options. Quiet when all goes well; a failing configuration or compilation
# shows CMake's or the compiler's messages. BUILD_TARGETS (blank-separated)
# limits the build to those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" "$@" >"$log" 2>&1; then
  cat "$log" >&2
  echo "build: configuring $build_dir failed" >&2
  exit 1
fi
read -r -a targets <<<"${BUILD_TARGETS:-}"
# Ninja prints the failing command and the compiler's messages; the progress
# lines of the commands that succeeded are left out. Warnings show either way.
if ! ninja -C "$build_dir" "${targets[@]}" >"$log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
  echo "build: building in $build_dir failed" >&2
  exit 1
fi
if grep -q 'warning:' "$log"; then
  grep -v '^\[[0-9]*/[0-9]*\] \|^ninja: ' "$log" >&2 || true
fi
