#!/usr/bin/env bash
# The window program as a user meets it: started in its own Xvfb with a fresh
# HOME and XDG_CONFIG_HOME, driven by real key presses and mouse clicks
# (xdotool), checked on screenshots (ImageMagick) and on the files it writes.
#
#   tests/e2e/window_e2e.sh PATH/TO/corvanta
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool, ImageMagick or
# xprop missing). Every wait polls against a deadline; nothing relies on a
# fixed pause. Xvfb and the program are ended on every way out.
set -uo pipefail

prog=${1:?usage: window_e2e.sh PATH/TO/corvanta}
for tool in Xvfb xdotool import convert xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs xvfb, xdotool, imagemagick, x11-utils)"
    exit 77
  fi
done
[ -x "$prog" ] || { echo "FAIL: $prog is not an executable"; exit 1; }

# shellcheck source=../../scripts/lib/xvfb_session.sh
. "$(dirname "$0")/../../scripts/lib/xvfb_session.sh"

base=${CORVANTA_TEST_TMP:-${TMPDIR:-/tmp}}
app_rc=
xvfb_session_traps

fail() {
  echo "FAIL: $*"
  if [ -n "${W:-}" ] && timeout 5 import -window "$W" "$tmp/failure.png" 2>/dev/null; then
    mkdir -p "$base" && cp "$tmp/failure.png" "$base/e2e-failure.png" &&
      echo "  (screenshot of the window: $base/e2e-failure.png)"
  fi
  [ -s "$tmp/app.log" ] && sed 's/^/  program: /' "$tmp/app.log"
  exit 1
}
pass() { echo "ok: $*"; }
give_up() { fail "$@"; }

# --- the X server -----------------------------------------------------------
xvfb_session_start "$base"
tmp=$session_tmp
mkdir -p "$tmp/files"

start_file=$XDG_CONFIG_HOME/corvanta/Start.048

# --- the program ------------------------------------------------------------
main_title='^ << The Corvanta Kx21-3-7B2>>$'
W=

start_program() {
  "$prog" >"$tmp/app.log" 2>&1 &
  app_pid=$!
  app_rc=
  W=$(timeout 20 xdotool search --sync --onlyvisible --name "$main_title" 2>/dev/null | head -1)
  [ -n "$W" ] || fail "the main window did not appear"
  xdotool windowfocus --sync "$W" || fail "cannot focus the main window"
}

exited() {
  kill -0 "$app_pid" 2>/dev/null && return 1
  wait "$app_pid"
  app_rc=$?
  app_pid=
  return 0
}

key() {
  timeout 5 xdotool windowfocus --sync "$W" && timeout 5 xdotool key --clearmodifiers "$@"
}

# A screenshot of the main window (client area; no window manager, no frame).
shot() { timeout 5 import -silent -window "$W" "$tmp/shot.png" 2>/dev/null; }

# Pixels of exactly COLOUR inside the picture area, as "dx,dy" from the
# picture's centre, one a line, sorted. Needs a fresh shot.
picture_pixels() {
  convert "$tmp/shot.png" -crop "${pic_w}x${pic_h}+0+${pic_top}" +repage \
    -fill black +opaque "$1" -transparent black sparse-color:- 2>/dev/null |
    tr ' ' '\n' | awk -F, -v cx="$cx" -v cy="$cy" 'NF >= 3 { print ($1 - cx) "," ($2 - cy) }' |
    sort
}
# Number of pixels of exactly COLOUR in the control panel below the picture.
panel_count() {
  convert "$tmp/shot.png" -crop "$((win_w - panel1_left))x$((win_h - pan_top))+${panel1_left}+${pan_top}" \
    +repage -fill black +opaque "$1" -transparent black sparse-color:- 2>/dev/null | wc -w
}

lime='#00FF00' white='#FFFFFF' red='#FF0000' green='#008000'

visible_of_type() {  # TYPE: a visible window of the program of that window type
  local w
  for w in $(xdotool search --onlyvisible --classname '^corvanta$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1" &&
      { echo "$w"; return 0; }
  done
  return 1
}

# The four corners of the easy square (side 2v in the plane y = v) as drawn
# with the scene turned by PHI about the z axis, zoom SCALE, pan SX, SY:
# column Round(x'*Scale/2 + sx), row Round(z'*Scale/2 + sy), x' = cos(phi)x - sin(phi)y.
square_at() {
  awk -v phi="$1" -v scale="$2" -v sx="$3" -v sy="$4" 'BEGIN {
    v = 0.212
    split("1 1 -1 -1", fx); split("-1 1 1 -1", fz)
    for (i = 1; i <= 4; i++) {
      x = fx[i] * v; z = fz[i] * v
      xr = cos(phi) * x - sin(phi) * v
      px = xr * scale / 2 + sx; py = z * scale / 2 + sy
      printf "%d,%d\n", (px < 0 ? -int(-px + 0.5) : int(px + 0.5)), (py < 0 ? -int(-py + 0.5) : int(py + 0.5))
    }
  }' | sort
}

picture_is() {  # EXPECTED COLOUR: the picture's pixels of COLOUR are exactly EXPECTED
  shot && [ "$(picture_pixels "$2")" = "$1" ]
}
lamp_running() { shot && [ "$(panel_count "$green")" -gt 0 ] && [ "$(panel_count "$lime")" -eq 0 ]; }
lamp_stopped() { shot && [ "$(panel_count "$lime")" -gt 0 ] && [ "$(panel_count "$green")" -eq 0 ]; }

# Window coordinates of a point of the picture given relative to its centre.
click_go() { xdotool mousemove --window "$W" "$go_x" "$go_y" click 1; }
drag() {  # FROM_DX FROM_DY TO_DX TO_DY, left button, relative to the centre
  xdotool mousemove --window "$W" $((cx + $1)) $((pic_top + cy + $2)) mousedown 1 \
    mousemove --window "$W" $((cx + ($1 + $3) / 2)) $((pic_top + cy + ($2 + $4) / 2)) \
    mousemove --window "$W" $((cx + $3)) $((pic_top + cy + $4)) mouseup 1
}

# ============================================================================
# First start: the start file is created empty, the figure is drawn.
start_program
[ -f "$start_file" ] || fail "first start did not create $start_file"
[ ! -s "$start_file" ] || fail "the new start file is not empty"
pass "first start creates the start file empty"

figure_drawn() {
  shot || return 1
  # The picture area: black from the bottom of the menu bar to the panel.
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$W") || return 1
  win_w=$(sed -n 's/^WIDTH=//p' <<<"$geometry") win_h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  local column
  column=$(convert "$tmp/shot.png" -crop "1x${win_h}+1+0" +repage txt:- 2>/dev/null |
    awk -F'[,:]' 'NR > 1 { print $2, ($0 ~ /#000000/) }')
  pic_top=$(awk '$2 == 1 { print $1; exit }' <<<"$column")
  [ -n "$pic_top" ] || return 1
  pic_h=$(awk -v t="$pic_top" '$1 >= t && $2 == 0 { print $1 - t; exit }' <<<"$column")
  [ -n "$pic_h" ] || return 1
  pic_w=$win_w
  # Centre: half the outer width and half the picture height, halves to even.
  cx=$(((win_w + (win_w / 2) % 2) / 2)) cy=$(((pic_h + (pic_h / 2) % 2) / 2))
  [ -n "$(picture_pixels "$white")" ] && [ -n "$(picture_pixels "$red")" ]
}
until_ok 15 "the figure (white and red lines) was not drawn" figure_drawn
[ -z "$(picture_pixels "$lime")" ] || fail "lime pixels in the figure before numbering is on"
pass "the figure is drawn (picture ${pic_w}x${pic_h} at row $pic_top, centre $cx,$cy)"

# Layout below the picture: the panel Pan, the control panel Panel1 at its
# right edge (243 px wide), Go at (131, 140), 86 x 29, inside Panel1.
pan_top=$((pic_top + pic_h))
panel1_left=$((win_w - 1 - 243))
go_x=$((panel1_left + 131 + 43)) go_y=$((pan_top + 1 + 140 + 14))

# Go is disabled: a click starts no run. F7 afterwards is a marker: once its
# numbers are drawn, the click before it has been handled.
lamp_stopped || fail "the run lamp is not lime and maroon at start"
click_go
key F7
numbers_shown() { shot && [ -n "$(picture_pixels "$lime")" ]; }
until_ok 10 "F7 drew no numbers on the figure" numbers_shown
lamp_stopped || fail "a click on Go started a run while the figure is shown"
key F7
numbers_hidden() { shot && [ -z "$(picture_pixels "$lime")" ] && [ -n "$(picture_pixels "$red")" ]; }
until_ok 10 "the second F7 did not remove the numbers" numbers_hidden
pass "Go is disabled while the figure is shown; F7 numbers the figure and takes the numbers away"

# ============================================================================
# F5: the easy square, four lime pixels around the centre.
key F5
square=$(square_at 0 120 0 0)
until_ok 10 "F5 did not show the easy square at $(echo $square)" picture_is "$square" "$lime"
[ -z "$(picture_pixels "$red")$(picture_pixels "$white")" ] || fail "figure lines left after F5"
pass "F5 shows the easy square: $(echo $square)"

# F7: a number beside every corner, its cell starting 2 px right of and below it.
key F7
labelled() {
  shot || return 1
  local all corner x y
  all=$(picture_pixels "$lime")
  for corner in $square; do
    x=${corner%,*} y=${corner#*,}
    awk -F, -v x="$x" -v y="$y" '$1 >= x + 2 && $1 <= x + 12 && $2 >= y + 2 && $2 <= y + 16 { f = 1 }
      END { exit !f }' <<<"$all" || return 1
  done
}
until_ok 10 "F7 did not write a number beside each corner" labelled
key F7
until_ok 10 "the second F7 left numbers in the picture" picture_is "$square" "$lime"
pass "F7 writes the slot numbers beside the pondons and removes them again"

# Pans: Ctrl+Right, Ctrl+Left twice, Ctrl+Down, then F8 back to the centre.
key ctrl+Right
until_ok 10 "Ctrl+Right did not move the square 5 px right" picture_is "$(square_at 0 120 5 0)" "$lime"
key ctrl+Left ctrl+Left
until_ok 10 "Ctrl+Left did not move the square 5 px left" picture_is "$(square_at 0 120 -5 0)" "$lime"
key ctrl+Down
until_ok 10 "Ctrl+Down did not move the square 5 px down" picture_is "$(square_at 0 120 -5 5)" "$lime"
key F8
until_ok 10 "F8 did not bring the square back to the centre" picture_is "$square" "$lime"
pass "Ctrl+Right, Ctrl+Left and Ctrl+Down pan by 5 px; F8 recentres"

# A left drag 20 px to the right turns the scene by -20 x 0.01 rad about Phi.
drag -60 -50 -40 -50
turned=$(square_at -0.2 120 0 0)
until_ok 10 "a 20 px left drag did not turn the square to $(echo $turned)" picture_is "$turned" "$lime"
pass "a left drag turns the square: $(echo $turned)"

# ============================================================================
# Go, wait until the square has moved, Go again. The step display is on (a
# double click on the counter): its label grows with the count.
ltime_x=$((panel1_left + 168)) ltime_y=$((pan_top + 1 + 8))
xdotool mousemove --window "$W" $((ltime_x + 4)) $((ltime_y + 8)) click --repeat 2 --delay 60 1
# Columns the counter's dark pixels span, from the label's left edge to the
# control panel's frame: "first last".
counter_columns() {
  convert "$tmp/shot.png" -crop "$((243 - 1 - 168))x16+${ltime_x}+${ltime_y}" +repage \
    -colorspace gray -threshold 50% -negate -transparent black sparse-color:- 2>/dev/null |
    tr ' ' '\n' | awk -F, 'NF >= 3 { if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
      END { if (min != "") print min, max }'
}
# Wider than the designed 9 pixels: three digits or more, all of them drawn.
counter_grown() { shot && local c && c=$(counter_columns) && [ -n "$c" ] && [ "${c#* }" -ge 20 ]; }
click_go
until_ok 10 "Go did not start a run (lamp not green and red)" lamp_running
moved() { shot && [ "$(picture_pixels "$lime")" != "$turned" ]; }
until_ok 20 "the square did not move during the run" moved
until_ok 20 "the step counter did not grow past its designed 9 pixels" counter_grown
click_go
until_ok 10 "the second Go did not stop the run" lamp_stopped
still() {  # two shots in a row agree: nothing runs any more
  shot && local a && a=$(picture_pixels "$lime") && shot && [ "$a" = "$(picture_pixels "$lime")" ] &&
    [ -n "$a" ]
}
until_ok 10 "the picture did not come to rest after the stop" still
pass "Go runs, the square moves, Go stops; the counter shows $(counter_columns | awk '{ print $2 - $1 + 1 }') px of digits"

# The listing's cell X of slot 1 holds a 15-digit position now, too wide for
# its 52 pixels: resting the mouse on it shows the whole value as a tooltip.
xdotool mousemove --window "$W" 185 $((pan_top + 50))
tooltip_shown() { T=$(visible_of_type TOOLTIP) && [ -n "$T" ]; }
until_ok 10 "resting on a shortened listing cell showed no tooltip" tooltip_shown
tip_w=$(xdotool getwindowgeometry --shell "$T" | sed -n 's/^WIDTH=//p')
[ "${tip_w:-0}" -gt 60 ] || fail "the tooltip is $tip_w px wide, too narrow for a 15-digit value"
xdotool mousemove --window "$W" 5 5
tooltip_gone() { ! visible_of_type TOOLTIP >/dev/null; }
until_ok 10 "the tooltip did not go away" tooltip_gone
pass "a shortened listing cell shows its whole value in a ${tip_w} px tooltip"

# Turn back by a drag to the left: the picture the next start will show.
after_run=$(picture_pixels "$lime")
drag -40 -50 -60 -50
turned_back() { shot && [ "$(picture_pixels "$lime")" != "$after_run" ] && still; }
until_ok 10 "a drag to the left did not turn the moved square back" turned_back
saved_picture=$(picture_pixels "$lime")

# Save As through the real file dialog: File > Save As ..., a name without
# the extension, Enter.
menu_open() { visible_of_type DROPDOWN_MENU >/dev/null || visible_of_type POPUP_MENU >/dev/null; }
xdotool mousemove --window "$W" 15 $((pic_top / 2)) click 1
until_ok 10 "the File menu did not open" menu_open
xdotool key Down Down Down Down Return
dialog_open() { D=$(visible_of_type DIALOG); }
until_ok 10 "Save As ... opened no file dialog" dialog_open
xdotool windowfocus --sync "$D"
xdotool type --delay 5 "$tmp/files/moved"
xdotool key Return
saved_file=$tmp/files/moved.zel
written() { [ -f "$saved_file" ] && ! dialog_open; }
until_ok 10 "Save As did not write $saved_file" written
size=$(stat -c %s "$saved_file")
[ "$size" -eq 3912 ] || fail "the saved configuration has $size bytes, not 3912"
[ "$(cat "$start_file")" = "$saved_file" ] || fail "the start file names '$(cat "$start_file")', not $saved_file"
pass "Save As writes a 3912-byte file with the default extension, and the start file names it"

# Alt+X ends the program with exit code 0.
key alt+x
until_ok 10 "Alt+X did not end the program" exited
[ "$app_rc" -eq 0 ] || fail "the program ended with exit code $app_rc after Alt+X"
pass "Alt+X ends the program with exit code 0"

# ============================================================================
# A restart opens the saved configuration: the same picture, no figure.
start_program
until_ok 15 "the restart did not show the saved pondons $(echo $saved_picture)" \
  picture_is "$saved_picture" "$lime"
[ -z "$(picture_pixels "$red")$(picture_pixels "$white")" ] || fail "the restart shows figure lines"
[ "$(cat "$start_file")" = "$saved_file" ] || fail "the restart changed the start file"
pass "a restart opens the saved configuration"

# Enter in the time-step field takes the typed step and starts the run with
# it: Ctrl+S during that run (the focus still in the field) writes it.
dt_x=$((panel1_left + 144 + 24)) dt_y=$((pan_top + 1 + 56 + 10))
xdotool mousemove --window "$W" "$dt_x" "$dt_y" click 1
key ctrl+a
xdotool type --delay 5 0.0625
key Return
until_ok 10 "Enter in the dt field did not start a run" lamp_running
key ctrl+s
# 0.0625 = 2^-4 as an 80-bit real, at the record's offset 10.
dt_saved() { [ "$(od -An -tx1 -j10 -N10 "$saved_file" | tr -d ' \n')" = 0000000000000080fb3f ]; }
until_ok 10 "the run did not take the step typed before Enter (file's dt: $(od -An -tx1 -j10 -N10 "$saved_file"))" dt_saved
pass "Enter in the dt field takes the typed step, then starts the run"

# Alt+X during a run.
key alt+x
until_ok 10 "Alt+X during a run did not end the program" exited
[ "$app_rc" -eq 0 ] || fail "the program ended with exit code $app_rc after Alt+X during a run"
pass "Alt+X during a run ends the program with exit code 0"

echo "PASS: window end-to-end, $SECONDS s"
