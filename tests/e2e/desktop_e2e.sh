#!/usr/bin/env bash
# The program installed for a user (cmake --install --prefix ~/.local, in its
# own Xvfb with a fresh HOME) and opened the desktop's ways: xdg-open of a
# .zel file, with nothing else done after the install (the file type and
# the menu entry's "Exec=corvanta %f", as a double click in a file manager),
# a file named on the command line by a relative name, a file that is not
# there (the error box, then the window as start-up left it), and
# File > Examples, which finds the examples installed beside the program.
# Checked on screenshots and on the start file.
#   tests/e2e/desktop_e2e.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
set -uo pipefail
build=${1:?usage: desktop_e2e.sh BUILD_DIR}
for tool in Xvfb xdotool import convert xprop xdg-open mimetype update-mime-database update-desktop-database; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIP: $tool is not installed (scripts/setup.sh installs the test tools)"; exit 77; }
done

# shellcheck source=../../scripts/lib/xvfb_session.sh
. "$(dirname "$0")/../../scripts/lib/xvfb_session.sh"
base=${CORVANTA_TEST_TMP:-${TMPDIR:-/tmp}}
xvfb_session_traps
fail() {
  echo "FAIL: $*"
  [ -s "$tmp/app.log" ] && sed 's/^/  program: /' "$tmp/app.log"
  exit 1
}
pass() { echo "ok: $*"; }
give_up() { fail "$@"; }

xvfb_session_start "$base"
tmp=$session_tmp
# Installed for this user, as the README says: the install updates the
# desktop's caches in ~/.local/share.
prefix=$HOME/.local
unset XDG_DATA_HOME XDG_DATA_DIRS XDG_CURRENT_DESKTOP DESKTOP_SESSION  # xdg-open's desktop-neutral way
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || fail "cmake --install failed"
export PATH=$prefix/bin:$PATH
start_file=$XDG_CONFIG_HOME/corvanta/Start.048
examples=$prefix/share/corvanta/examples
mkdir -p "$tmp/files"
cp "$examples/ring.zel" "$tmp/files/ring.zel"
cp "$examples/ring.zel" "$tmp/files/my ring.zel"
latin1=$(printf 'caf\351.zel')  # a name that is not UTF-8
cp "$examples/ring.zel" "$tmp/files/$latin1"
cp "$examples/ring.zel" "$tmp/files/-dash.zel"

W=
window_up() { W=$(xdotool search --onlyvisible --name '^ << The Corvanta' 2>/dev/null | head -1); [ -n "$W" ]; }
# Starts the command in the background in the folder given, and waits for the window.
start() {  # FOLDER COMMAND...
  local folder=$1
  shift
  (cd "$folder" && exec "$@") >"$tmp/app.log" 2>&1 &
  app_pid=$!
  until_ok 20 "no window after '$*'" window_up
}
stop() {
  xdotool windowfocus --sync "$W" key --clearmodifiers alt+x
  until_ok 10 "Alt+X did not end the program" ended
}
ended() { ! kill -0 "$app_pid" 2>/dev/null && ! window_up; }
# Lime pixels in the picture: the window less its bottom panel (182 pixels,
# with the lime lamp in it).
lime_count() {
  import -silent -window "$W" "$tmp/shot.png" 2>/dev/null || return 1
  local h
  h=$(identify -format '%h' "$tmp/shot.png") || return 1
  convert "$tmp/shot.png" -crop "x$((h - 182))+0+0" +repage -fill black +opaque '#00FF00' \
    -transparent black sparse-color:- 2>/dev/null | wc -w
}
shows() { [ "$(lime_count)" = "$1" ]; }  # PONDONS
names() { [ "$(cat "$start_file" 2>/dev/null)" = "$1" ]; }  # FILE
found=
visible_of_type() {  # TYPE: a visible window of the program of that window type, in $found
  local w
  for w in $(xdotool search --onlyvisible --classname '^corvanta$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1" && { found=$w; return 0; }
  done
  return 1
}
error_box_up() { visible_of_type DIALOG; }
menu_open() { visible_of_type DROPDOWN_MENU || visible_of_type POPUP_MENU; }

# xdg-open, as a double click: the file type leads to corvanta %f.
start "$tmp" xdg-open "$tmp/files/ring.zel"
until_ok 15 "xdg-open did not show the ring's 12 pondons (lime pixels: $(lime_count))" shows 12
until_ok 5 "the start file does not name the opened ring" names "$tmp/files/ring.zel"
stop
pass "xdg-open of a .zel starts the installed program on it"

# A double click on a file whose name is not UTF-8 (xdg-open itself cannot
# look such a name up): the entry's Exec line as a file manager runs it, %f
# the file's bytes.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/io.github.corvanta.Corvanta.desktop")
read -r -a exec_words <<<"$exec_line"
for i in "${!exec_words[@]}"; do [ "${exec_words[$i]}" = %f ] && exec_words[$i]=$tmp/files/$latin1; done
start "$tmp" "${exec_words[@]}"
until_ok 15 "'$exec_line' on a non-UTF-8 name did not show 12 pondons ($(cat "$tmp/app.log"))" shows 12
until_ok 5 "the start file does not name the non-UTF-8 file" names "$tmp/files/$latin1"
stop
pass "the entry's '$exec_line' opens a file whose name is not UTF-8"

# A name that begins with a dash: an error naming it with the hint, exit 2;
# after -- it opens.
(cd "$tmp/files" && corvanta -dash.zel) >"$tmp/dash.log" 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "corvanta -dash.zel exited $rc"
grep -q "Unknown option 'dash.zel'.*corvanta -- FILE.zel" "$tmp/dash.log" ||
  fail "corvanta -dash.zel said: $(cat "$tmp/dash.log")"
start "$tmp/files" corvanta -- -dash.zel
until_ok 15 "corvanta -- -dash.zel did not show 12 pondons" shows 12
until_ok 5 "the start file does not name '$tmp/files/-dash.zel'" names "$tmp/files/-dash.zel"
stop
pass "corvanta -dash.zel is an unknown option with a hint, corvanta -- -dash.zel opens it"

# A relative name on the command line: the start file names the full one.
start "$tmp/files" corvanta "my ring.zel"
until_ok 15 "corvanta 'my ring.zel' did not show 12 pondons" shows 12
until_ok 5 "the start file does not name '$tmp/files/my ring.zel'" names "$tmp/files/my ring.zel"
stop
pass "corvanta FILE opens FILE and the start file names it in full"

# A file that is not there: Open's error box over the window; closed, the
# window shows what start-up opened, and the start file is unchanged.
start "$tmp/files" corvanta missing.zel
until_ok 10 "no error box for a missing file" error_box_up
xdotool windowfocus --sync "$found" key Return
until_ok 10 "the error box did not close" eval '! error_box_up'
until_ok 10 "after the error the window does not show the start configuration" shows 12
names "$tmp/files/my ring.zel" || fail "the failed open changed the start file to '$(cat "$start_file")'"
stop
pass "corvanta MISSING shows the error and starts as before"

# File > Examples finds the installed examples; its first item opens.
first=$(ls "$examples"/*.zel | head -1)
start "$tmp" corvanta
xdotool windowfocus --sync "$W" mousemove --window "$W" 15 10 click 1
until_ok 10 "the File menu did not open" menu_open
xdotool key Down Down Down Down Down Down Right  # New, Open, Save, Save As, New Empty, Examples
until_ok 10 "the Examples menu did not open" eval 'menu_open && [ "$(xdotool search --onlyvisible --classname "^corvanta$" | wc -l)" -ge 3 ]'
xdotool key Return
until_ok 10 "File > Examples did not open $first (start file: $(cat "$start_file"))" names "$first"
stop
pass "File > Examples opens $(basename "$first") from $examples"
echo "PASS: desktop end-to-end, $SECONDS s"
