#!/usr/bin/env bash
# The About box and the converter control's file-name page as people see them,
# on a virtual screen: opened through the controls from Python, found by their
# titles, centred, compared with reference pictures, then driven by keys.
# Usage: dialogs_test.sh WINDOW_SHOT REFERENCE_DIR OUT_DIR (under xvfb-run).
set -euo pipefail
shot=$1 refs=$2 out=$3
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
rm -rf "$XDG_CONFIG_HOME"

fail() { echo "dialogs_test: $*" >&2; exit 1; }

# Python with the sanitizer runtime first when the libraries were built with it.
py() { LD_PRELOAD="${XLS_TEST_PRELOAD:-}" /usr/bin/python3 "$@"; }

# shellcheck source=../finish_process.sh
source "$(dirname "${BASH_SOURCE[0]}")/../finish_process.sh"

# Keys go through the X test extension to the window that has the focus
# (no window manager gives it on the virtual screen).
keys() {
  local wid=$1
  shift
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool "$@"
}

# Waits for a window by its exact title and checks that it sits centred.
find_centred() {
  local title=$1 wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || fail "no window \"$title\""
  sleep 0.5  # let it draw
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  local screen_w screen_h
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
  local want_x=$(( (screen_w - WIDTH) / 2 )) want_y=$(( (screen_h - HEIGHT) / 2 ))
  (( X - want_x <= 1 && want_x - X <= 1 && Y - want_y <= 1 && want_y - Y <= 1 )) ||
    fail "\"$title\" at $X,$Y size ${WIDTH}x$HEIGHT, not centred on ${screen_w}x$screen_h"
  echo "$wid"
}

py -c 'import os, xlsauto; xlsauto.register(os.environ["XLSQRB2_LIBRARY"]); xlsauto.register(os.environ["XLSTMO2_LIBRARY"])'

# The About box of the core control, through its About member.
py -c 'import xlsauto; xlsauto.Dispatch("ExcelQrbOcx.ExcelQrbOcx").About()' &
about=$!
wid=$(find_centred "Excelクオーベルについて")
"$shot" shot "$wid" "$out/about.png"
"$shot" compare "$out/about.png" "$refs/about.png" 6 || fail "the About box looks different (see $out/about.png)"
keys "$wid" key Escape
finish "$about" || fail "About did not return"

# The converter control's property page: the XlsName box has the focus with its
# text selected, so typing replaces it; Apply writes it into the control.
py - "$out/page.txt" <<'PY' &
import sys, xlsauto
ctl = xlsauto.Dispatch("ExcelTmoOcx.ExcelTmoOcx")
ctl.XlsName, ctl.OldName, ctl.FieldName = "old.xls", "in.csv", "f.fld"
ctl.do_verb(-7)
open(sys.argv[1], "w").write("%s|%s|%s\n" % (ctl.XlsName, ctl.OldName, ctl.FieldName))
PY
page=$!
wid=$(find_centred "XlsTmo プロパティ")
"$shot" shot "$wid" "$out/page.png"
"$shot" compare "$out/page.png" "$refs/page.png" 6 || fail "the property page looks different (see $out/page.png)"
keys "$wid" type --delay 20 "new.xls"
keys "$wid" key alt+a
sleep 0.3
keys "$wid" key Escape
finish "$page" || fail "the property page did not return"
[ "$(cat "$out/page.txt")" = "new.xls|in.csv|f.fld" ] || fail "applied names: $(cat "$out/page.txt")"

# A string where a number is expected: the diagnostic box "内部ｴﾗｰ" with the
# routine and the variant's type; once it is answered the call fails with 34.
rm -f "$out/diagnostic.txt" "$out/never.xls"
py - "$out/diagnostic.txt" "$out/never.xls" <<'PY' &
import sys, xlsauto
try:
    xlsauto.Dispatch("ExcelQrbOcx.ExcelQrbOcx").CreateBook(sys.argv[2], "97")
    result = "no error"
except xlsauto.XlsAutoError as e:
    result = str(e.number)
open(sys.argv[1], "w").write(result + "\n")
PY
diagnostic=$!
wid=$(find_centred "内部ｴﾗｰ")
"$shot" shot "$wid" "$out/diagnostic.png"
"$shot" compare "$out/diagnostic.png" "$refs/diagnostic.png" 6 || fail "the diagnostic box looks different (see $out/diagnostic.png)"
[ -s "$out/diagnostic.txt" ] && fail "the call returned before the box was answered"
keys "$wid" key Return
finish "$diagnostic" || fail "the diagnostic box did not return"
[ "$(cat "$out/diagnostic.txt")" = "34" ] || fail "after the box: $(cat "$out/diagnostic.txt")"
[ ! -e "$out/never.xls" ] || fail "a book was created"
echo "dialogs_test: ok"
