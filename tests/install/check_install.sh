#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and uses it as a user would:
# the README's ten-line program built with pkg-config and with CMake and run,
# the libraries' versions and exported symbols, the programs, data and pages.
# usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$prefix/lib
[ -d "$lib" ] || lib=$(dirname "$(find "$prefix" -name libXlsQrb2.so | head -n1)")

version=$(sed -n 's/^#define XLSQRB2_VERSION "\(.*\)"$/\1/p' "$prefix/include/xlsqrb2.h")
[ -n "$version" ] || fail "xlsqrb2.h has no XLSQRB2_VERSION"
major=${version%%.*}

# Libraries: versioned file names, SONAME with the major version, only C functions exported.
for name in XlsQrb2 XlsTmo2 NPVistrel; do
  so=$lib/lib$name.so
  [ -L "$so" ] || fail "$so is not the development link"
  [ -f "$lib/lib$name.so.$version" ] || fail "lib$name.so.$version missing"
  soname=$(objdump -p "$so" | awk '$1 == "SONAME" { print $2 }')
  [ "$soname" = "lib$name.so.$major" ] || fail "lib$name SONAME is '$soname'"
  # Defined dynamic symbols: every one a C function.
  exported=$(objdump -T "$so" | grep -v '[*]UND[*]' | awk '/ D[FO] / { print ($0 ~ / DF /) ? "F" : "O", $NF }')
  [ -n "$exported" ] || [ "$name" = NPVistrel ] || fail "lib$name exports nothing"
  bad=$(echo "$exported" | awk 'NF && ($1 != "F" || $2 ~ /^_Z/) { print }')
  [ -z "$bad" ] || fail "lib$name exports more than C functions: $(echo "$bad" | head -n5 | tr '\n' ' ')"
done
# grep reads all its input: with -q it could stop early and fail the producer (pipefail).
objdump -T "$lib/libXlsQrb2.so" | grep ' XM_Create97$' >/dev/null || fail "libXlsQrb2 does not export XM_Create97"
objdump -T "$lib/libXlsTmo2.so" | grep ' __EXCEL_Conv$' >/dev/null || fail "libXlsTmo2 does not export __EXCEL_Conv"
# The core loads the viewer and the converter itself: it must not need them.
! objdump -p "$lib/libXlsQrb2.so" | awk '$1 == "NEEDED" { print $2 }' | grep 'NPVistrel\|XlsTmo2' >/dev/null ||
  fail "libXlsQrb2 is linked against the viewer or the converter"

# Headers, pkg-config files, CMake package, programs, data, pages, licence.
for f in include/xlsqrb2.h include/xlstmo2.h include/npvistrel.h bin/xlsdump bin/xlsrender bin/xlstmo bin/XlsVist \
  share/applications/XlsVist.desktop \
  share/xlstmo2/EXCELTMO.TBL share/npvistrel/fonts.conf share/man/man1/xlsdump.1 share/man/man1/xlsrender.1 \
  share/man/man1/xlstmo.1 share/man/man3/xlsqrb2.3 share/doc/XlsQrb2Family/LICENSE; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
for pc in xlsqrb2 xlstmo2 npvistrel; do
  [ "$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --modversion $pc)" = "$version" ] || fail "$pc.pc version"
done
[ -f "$lib/cmake/XlsQrb2/XlsQrb2Config.cmake" ] || fail "no CMake package"
man -l "$prefix/share/man/man3/xlsqrb2.3" >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man 3 xlsqrb2 does not format"

# The README's program, as it stands there.
mkdir -p "$work/pc" "$work/cm"
awk '/^## Use it from C/ { on = 1 } on && /^```c$/ { grab = 1; next } grab && /^```$/ { exit } grab' \
  "$source/README.md" >"$work/hello.c"
grep -q XM_Create97 "$work/hello.c" || fail "no C program in the README's 'Use it from C'"
awk '/^## Use it from C/ { on = 1 } on && /^```cmake$/ { grab = 1; next } grab && /^```$/ { exit } grab' \
  "$source/README.md" >"$work/cm/CMakeLists.txt"
grep -q 'find_package(XlsQrb2' "$work/cm/CMakeLists.txt" || fail "no CMake project in the README"
cp "$work/hello.c" "$work/cm/"

export LD_LIBRARY_PATH=$lib
(cd "$work/pc" && cc -Wall -Wextra -Werror ../hello.c $(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs xlsqrb2) \
  -o hello && ./hello >out.txt) || fail "the pkg-config build or run"
grep -qx "hello.xls written with XlsQrb2 $version" "$work/pc/out.txt" || fail "pkg-config program printed: $(cat "$work/pc/out.txt")"
cmake -S "$work/cm" -B "$work/cm/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; fail "configuring the CMake project"; }
cmake --build "$work/cm/build" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; fail "building the CMake project"; }
(cd "$work/cm" && ./build/hello >/dev/null) || fail "the CMake program does not run"

# What the programs wrote, read by the installed xlsdump (no LD_LIBRARY_PATH needed).
unset LD_LIBRARY_PATH
out=$("$prefix/bin/xlsdump" "$work/pc/hello.xls") || fail "installed xlsdump"
[ "$out" = $'# Sheet1\nHello,42.5' ] || fail "xlsdump printed: $out"
"$prefix/bin/xlsrender" "$work/cm/hello.xls" -o "$work/hello.png" --size 200x100 || fail "installed xlsrender"
"$prefix/bin/xlstmo" --version | grep -F "$version" >/dev/null || fail "installed xlstmo --version"
"$prefix/bin/XlsVist" --version | grep -F "$version" >/dev/null || fail "installed XlsVist --version"
grep -x 'Exec=XlsVist %f' "$prefix/share/applications/XlsVist.desktop" >/dev/null &&
  grep '^MimeType=.*application/vnd.ms-excel;' "$prefix/share/applications/XlsVist.desktop" >/dev/null ||
  fail "XlsVist.desktop does not open workbooks with XlsVist"
desktop-file-validate "$prefix/share/applications/XlsVist.desktop" || fail "XlsVist.desktop is not valid"
# Without the viewer module XlsVist has nothing to show and ends at once with 0.
rm -f "$lib"/libNPVistrel.so*
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/XlsVist" "$work/pc/hello.xls" ||
  fail "XlsVist without the viewer module did not end with 0"
echo "installed tree works: $prefix"
