#!/usr/bin/env bash
# XlsVist as people start it, on a virtual screen: the book named on the
# command line in the 600 x 400 viewer window at (0, 0), compared with a
# reference picture; an empty viewer without a name; the window closed by
# its menu ends the program with 0.
# Usage: launcher_test.sh XLSVIST WINDOW_SHOT BOOK REFERENCE_DIR OUT_DIR (under xvfb-run).
set -euo pipefail
vist=$1 shot=$2 book=$3 refs=$4 out=$5
mkdir -p "$out"
export GTK_THEME=Adwaita NO_AT_BRIDGE=1 GDK_BACKEND=x11
export XDG_CONFIG_HOME="$out/config"
unset XLSQRB2_NAVIGATOR
# A name with a blank, given unquoted: the words arrive joined.
cp "$book" "$out/my book.xls"

fail() { echo "launcher_test: $*" >&2; exit 1; }

# shellcheck source=../finish_process.sh
source "$(dirname "${BASH_SOURCE[0]}")/../finish_process.sh"

# Starts XlsVist with the arguments, checks its window and leaves a picture
# of it in $out/NAME.png; closes the window with "ファイル(F)" > "終了(X)".
show() {
  local name=$1 wid pid status=0
  shift
  "$vist" "$@" &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Excel Vistrel Ver1.0$' | head -n 1) ||
    fail "$name: no viewer window"
  sleep 1  # let it paint
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,600,400" ] || fail "$name: window at $X,$Y size ${WIDTH}x$HEIGHT"
  "$shot" shot "$wid" "$out/$name.png" || fail "$name: no picture"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key --window "$wid" alt+f
  sleep 0.5
  xdotool key x
  finish "$pid" || status=$?
  [ "$status" = 0 ] || fail "$name: exit status $status after the window was closed"
}

show book "$out/my book.xls"
"$shot" compare "$out/book.png" "$refs/xlsvist-book.png" 3 || fail "the book looks different (see $out/book.png)"

show empty
"$shot" compare "$out/empty.png" "$refs/xlsvist-empty.png" 3 || fail "the empty viewer looks different (see $out/empty.png)"

# Quotes that reach the program stay in the name: no such file, an empty viewer.
show quoted "\"$out/my book.xls\""
"$shot" compare "$out/quoted.png" "$refs/xlsvist-empty.png" 3 || fail "a quoted name opened a book"

"$vist" --help | grep '^Usage: XlsVist' >/dev/null || fail "no usage text"
"$vist" --version | grep '^XlsVist (XlsQrb2)' >/dev/null || fail "no version line"
echo "launcher_test: all passed"
