#!/usr/bin/env bash
# Makes the README's pictures from a build: the window at its first start
# (the figure), the window with the example ring of pondons, and
# corvanta-run's picture of the same ring after a run. Runs the program in
# its own Xvfb with a fresh HOME, as the end-to-end test does. The ring is
# opened from a home folder a user might have, /home/pat/zelons, made in a
# private mount namespace (unshare; as root, or with user namespaces), so
# that the file name field shows no temporary path.
#   docs/screenshots.sh [BUILD_DIR]     (default build)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
prog=$build/src/app/corvanta
runner=$build/src/batch/corvanta-run
ring=$here/examples/ring.zel
for f in "$prog" "$runner"; do [ -x "$f" ] || { echo "no $f: build first" >&2; exit 1; }; done

# shellcheck source=../scripts/lib/xvfb_session.sh
. "$here/scripts/lib/xvfb_session.sh"

xvfb_session_traps
die() { echo "screenshots: $*" >&2; exit 1; }
give_up() { die "$@"; }

xvfb_session_start "${TMPDIR:-/tmp}"
tmp=$session_tmp
mkdir -p "$XDG_CONFIG_HOME/corvanta"

start() {  # [ARGS...]: a command that runs the program, the program by default
  if [ $# -eq 0 ]; then set -- "$prog"; fi
  "$@" >/dev/null 2>&1 &
  app_pid=$!
  W=$(timeout 20 xdotool search --sync --onlyvisible --name '^ << The Corvanta' | head -1)
  [ -n "$W" ] || die "no window"
  xdotool windowfocus --sync "$W"
}
stop() { xdotool windowfocus --sync "$W"; xdotool key --clearmodifiers alt+x; wait "$app_pid"; app_pid=; }
shot() { import -silent -window "$W" "$1"; }
colour_in_picture() {  # FILE COLOUR: some pixel of COLOUR in the upper half
  [ -n "$(convert "$1" -crop 596x200+0+18 +repage -fill black +opaque "$2" -transparent black \
    sparse-color:- 2>/dev/null)" ]
}

# The figure: the first start.
start
figure_drawn() { shot "$tmp/figure.png" && colour_in_picture "$tmp/figure.png" '#FF0000'; }
until_ok 15 "the figure was not drawn" figure_drawn
stop
cp "$tmp/figure.png" "$here/docs/window-figure.png"

# The ring: opened from the command line in /home/pat/zelons (as every
# example here, so that no picture shows a folder of this machine), numbered,
# tilted by a drag so that it shows its depth.
userns=()
[ "$(id -u)" -eq 0 ] || userns=(-r)
unshare "${userns[@]}" -m true 2>/dev/null || die "unshare cannot make a private mount namespace here"
start_from_home() {  # EXAMPLE.zel: the program on that example and its commentary in /home/pat/zelons
  start unshare "${userns[@]}" -m sh -c 'mount -t tmpfs pat /home && mkdir -p /home/pat/zelons &&
    cp "$1" "$2" /home/pat/zelons/ && exec "$3" "/home/pat/zelons/${1##*/}"' sh "$1" "${1%.zel}.txt" "$prog"
}
start_from_home "$ring"
pondons_drawn() { shot "$tmp/ring.png" && colour_in_picture "$tmp/ring.png" '#00FF00'; }
until_ok 15 "the ring was not drawn" pondons_drawn
shot "$tmp/before.png"
xdotool key --clearmodifiers F7
xdotool mousemove --window "$W" 100 100 mousedown 1 mousemove --window "$W" 110 70 \
  mousemove --window "$W" 120 40 mouseup 1 mousemove --window "$W" 5 5
changed() { shot "$tmp/ring.png" && ! cmp -s <(convert "$tmp/ring.png" rgb:-) <(convert "$tmp/before.png" rgb:-); }
until_ok 10 "the drag did not turn the ring" changed
stop
cp "$tmp/ring.png" "$here/docs/window-pondons.png"

# The Plot page: the bound pair under P, 20000 steps by Run Steps (Ctrl+G),
# with the spread, the smallest distance and the sum of v² first, then the
# energy and the angular momentum chosen in the page's menu (right click)
# before a run of its own.
start_from_home "$here/examples/bound-pair.zel"
xdotool mousemove --window "$W" 376 262 click 1           # P-Pondons
xdotool key --clearmodifiers ctrl+g
asked() { xdotool search --onlyvisible --name '^The Corvanta$' >/dev/null; }
until_ok 10 "Run Steps did not ask for a count" asked
xdotool key --clearmodifiers ctrl+a && xdotool type 20000 && xdotool key Return
xdotool mousemove --window "$W" 155 233 click 1           # the Plot tab
ran() { shot "$tmp/plot.png" &&
  [ "$(convert "$tmp/plot.png" -crop 300x60+20+290 +repage -fill black +opaque '#008000' -transparent black \
    sparse-color:- 2>/dev/null)" != "" ]; }
until_ok 30 "the plot was not drawn" ran
sleep 2  # the run's 20000 steps end and the plot shows the last of them
shot "$tmp/plot.png"
cp "$tmp/plot.png" "$here/docs/window-plot.png"
choose() { choose_at 200 320 "$1"; }
choose_at() {  # X Y N: the N-th curve of the plot's menu (a right click at X, Y) switched on or off
  xdotool mousemove --window "$W" "$1" "$2" click 3
  sleep 0.5  # the menu shows
  for _ in $(seq "$3"); do xdotool key Down; done
  xdotool key Return
  sleep 0.3
}
stop
# The energy is measured from when it is chosen: chosen first, then the run.
start_from_home "$here/examples/bound-pair.zel"
xdotool mousemove --window "$W" 376 262 click 1           # P-Pondons
xdotool mousemove --window "$W" 155 233 click 1           # the Plot tab
for n in 1 2 3 9 8; do choose "$n"; done
xdotool key --clearmodifiers ctrl+g
until_ok 10 "Run Steps did not ask for a count" asked
xdotool key --clearmodifiers ctrl+a && xdotool type 20000 && xdotool key Return
xdotool mousemove --window "$W" 5 5
sleep 3  # the run's 20000 steps end and the plot shows the last of them
shot "$tmp/plot-energy.png"
cp "$tmp/plot-energy.png" "$here/docs/window-plot-energy.png"
stop

# The resized plot: the window made larger and the splitter above the
# pages dragged up, the bound pair under P over 20000 steps with the angular
# momentum and the energy chosen; then View > Plot Window with the same
# samples in a window of its own.
start_from_home "$here/examples/bound-pair.zel"
xdotool windowmove --sync "$W" 0 0 windowsize --sync "$W" 900 720
sized() { [ "$(xdotool getwindowgeometry "$W" | sed -n 's/.*Geometry: //p')" = 900x720 ]; }
until_ok 10 "the window was not resized" sized
sleep 0.5  # the panels take the new size
# The splitter lies on the picture's lower edge, 200 rows above the window's
# bottom (the panel's 182 and the status bar).
xdotool mousemove --window "$W" 300 520 mousedown 1 mousemove --window "$W" 300 450 \
  mousemove --window "$W" 300 330 mouseup 1
xdotool mousemove --window "$W" 154 342 click 1           # the Plot tab, now higher
for n in 8 9; do choose_at 300 500 "$n"; done
xdotool key --clearmodifiers ctrl+g
until_ok 10 "Run Steps did not ask for a count" asked
xdotool key --clearmodifiers ctrl+a && xdotool type 20000 && xdotool key Return
xdotool mousemove --window "$W" 5 5
sleep 4  # the run's 20000 steps end and the plot shows the last of them
shot "$tmp/plot-resized.png"
cp "$tmp/plot-resized.png" "$here/docs/window-plot-resized.png"
xdotool mousemove --window "$W" 48 8 click 1              # View
sleep 0.7
xdotool mousemove --window "$W" 100 208 click 1           # Plot Window, the menu's last item
P=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plot - The Corvanta$' | head -1)
[ -n "$P" ] || die "no plot window"
xdotool windowmove --sync "$P" 0 0 windowsize --sync "$P" 1000 520
sleep 1
import -silent -window "$P" "$tmp/plot-window.png"
cp "$tmp/plot-window.png" "$here/docs/window-plot-window.png"
stop

# The runner's picture of the same ring.
"$runner" -q -n 3000 -f E --png "$here/docs/runner-ring.png" --numbers "$ring" ||
  die "corvanta-run failed"
echo "written: docs/window-figure.png docs/window-pondons.png docs/window-plot.png docs/window-plot-energy.png docs/window-plot-resized.png docs/window-plot-window.png docs/runner-ring.png"
