#!/usr/bin/env bash
# The window on Wayland: a weston of its own on the headless back end, in a
# private XDG_RUNTIME_DIR with a fresh HOME and configuration folder; the
# window tests of runs and file commands run there a second time on Qt's
# wayland platform, then the real program opens a file there, is checked on
# the compositor's screenshot, and is ended by SIGTERM, which closes it as
# File > Exit does (status 0).
#
#   tests/e2e/wayland_e2e.sh PATH/TO/app_tests PATH/TO/corvanta EXAMPLES_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (weston, Qt's wayland platform
# or ImageMagick missing). Every wait polls against a deadline; nothing relies
# on a fixed pause. weston and the program are ended on every way out.
set -uo pipefail

app_tests=${1:?usage: wayland_e2e.sh APP_TESTS CORVANTA EXAMPLES_DIR}
prog=${2:?usage: wayland_e2e.sh APP_TESTS CORVANTA EXAMPLES_DIR}
examples=${3:?usage: wayland_e2e.sh APP_TESTS CORVANTA EXAMPLES_DIR}
for tool in weston weston-screenshooter convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs weston and imagemagick)"
    exit 77
  fi
done
for f in "$app_tests" "$prog"; do [ -x "$f" ] || { echo "FAIL: $f is not an executable"; exit 1; }; done

# until_ok and end_process; the X server part is not used here.
# shellcheck source=../../scripts/lib/xvfb_session.sh
. "$(dirname "$0")/../../scripts/lib/xvfb_session.sh"

base=${CORVANTA_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
tmp=$(mktemp -d "$base/wayland.XXXXXX") && [ -d "$tmp" ] || { echo "FAIL: cannot make a folder under $base"; exit 1; }
weston_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && end_process "$app_pid"
  [ -n "$weston_pid" ] && end_process "$weston_pid"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  for log in weston.log app.log; do
    [ -s "$tmp/$log" ] && tail -n 20 "$tmp/$log" | sed "s/^/  $log: /"
  done
  exit 1
}
pass() { echo "ok: $*"; }
give_up() { fail "$@"; }

export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$tmp/files" "$tmp/shots"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_SCALE_FACTOR
export QT_QPA_PLATFORM=wayland

# --- the compositor -----------------------------------------------------------
# --debug lets weston-screenshooter read the output back; the pixman renderer
# draws it in memory.
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --no-config \
  --idle-time=0 --debug --socket=corvanta-e2e --log="$tmp/weston.log" >/dev/null 2>&1 &
weston_pid=$!
socket_ready() { [ -S "$XDG_RUNTIME_DIR/corvanta-e2e" ] || { kill -0 "$weston_pid" 2>/dev/null || fail "weston ended at start"; return 1; }; }
until_ok 15 "weston made no socket" socket_ready
export WAYLAND_DISPLAY=corvanta-e2e
pass "weston runs on the headless back end"

# --- the window tests, on the wayland platform ---------------------------------
# The headless back end has no seat, and Qt 6.4's Wayland text-input context
# then dereferences the missing input device on a key event in a text field;
# QT_IM_MODULE=none leaves input methods out (the tests type through QTest).
mkdir -p "$tmp/apptmp"
if ! CORVANTA_TEST_TMP=$tmp/apptmp QT_IM_MODULE=none timeout 120 "$app_tests" \
    --gtest_filter='RunControlTest.*:FileCommandsTest.*' >"$tmp/app_tests.log" 2>&1; then
  grep -E '^\[  FAILED|Failure|rror' "$tmp/app_tests.log" | head -n 20 | sed 's/^/  /'
  tail -n 5 "$tmp/app_tests.log" | sed 's/^/  /'
  fail "the run-control and file-command tests on wayland"
fi
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$tmp/app_tests.log")
[ "${passed:-0}" -gt 20 ] || fail "too few window tests ran on wayland (${passed:-none})"
pass "$passed run-control and file-command tests pass on wayland"

# --- the program on a file ------------------------------------------------------
cp "$examples/ring.zel" "$examples/ring.txt" "$tmp/files/"
ring=$tmp/files/ring.zel
"$prog" "$ring" >"$tmp/app.log" 2>&1 &
app_pid=$!
start_file=$XDG_CONFIG_HOME/corvanta/Start.048
opened() {
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start"
  [ "$(cat "$start_file" 2>/dev/null)" = "$ring" ]
}
until_ok 20 "the program did not open $ring" opened
pass "the program opened the file named on its command line"

# The ring's twelve pondons: single lime pixels, none touching another lime
# pixel (the lamp is a lime disc, the icon has a few more).
ring_drawn() {
  rm -f "$tmp/shots"/*.png
  (cd "$tmp/shots" && timeout 5 weston-screenshooter >/dev/null 2>&1) || return 1
  local shot
  shot=$(ls "$tmp/shots"/*.png 2>/dev/null | head -n 1)
  [ -n "$shot" ] || return 1
  local lone
  lone=$(convert "$shot" -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' -colorspace gray \
    -morphology HitAndMiss '3x3: 0,0,0 0,1,0 0,0,0' -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  [ "${lone:-0}" -ge 12 ]
}
until_ok 20 "the ring's twelve pondons did not show on the compositor's screen" ring_drawn
pass "the ring is drawn in the window"

kill -TERM "$app_pid"
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
until_ok 10 "the program did not end on SIGTERM" ended
wait "$app_pid"
rc=$?
app_pid=
[ "$rc" -eq 0 ] || fail "the program ended with status $rc on SIGTERM"
pass "SIGTERM closes the window and the program ends with status 0"
[ "$(cat "$start_file")" = "$ring" ] || fail "the start file changed on closing"
echo "PASS: wayland_e2e"
