# Sourced by the scripts that drive the window program in a real X server
# (the end-to-end test, the README's pictures): a private folder with a
# fresh HOME and XDG folders, an Xvfb of its own on the first free display,
# a deadline-bound wait and the ending of processes.
#
#   xvfb_session_start BASE   makes session_tmp under BASE, exports HOME,
#                             XDG_CONFIG_HOME, XDG_RUNTIME_DIR, DISPLAY and
#                             QT_QPA_PLATFORM=xcb, and starts Xvfb
#   until_ok SECONDS WHAT COMMAND...
#                             polls COMMAND every 0.1 s; when the deadline
#                             passes it calls give_up "WHAT (waited N s)",
#                             which the sourcing script defines
#   end_process PID           TERM, then KILL after 3 s
#   xvfb_session_end          ends Xvfb and removes session_tmp
#   xvfb_session_traps        on every way out (an interrupt too) ends the
#                             program whose pid is in app_pid, then the session
#
# Nothing relies on a fixed pause.

session_tmp=
xvfb_pid=

until_ok() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || give_up "$what (waited ${limit} s)"
    sleep 0.1
  done
}

end_process() {
  local pid=$1 i
  kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null
  for i in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

xvfb_session_start() {
  local base=$1
  mkdir -p "$base"
  session_tmp=$(mktemp -d "$base/xvfb.XXXXXX")
  export HOME=$session_tmp/home XDG_CONFIG_HOME=$session_tmp/config
  export XDG_RUNTIME_DIR=$session_tmp/runtime QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$session_tmp/display" \
    >"$session_tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  until_ok 15 "Xvfb did not report its display" xvfb_display_known
  export DISPLAY=:$(cat "$session_tmp/display")
}

xvfb_display_known() { [ -s "$session_tmp/display" ] && grep -q '^[0-9][0-9]*$' "$session_tmp/display"; }

xvfb_session_end() {
  [ -n "$xvfb_pid" ] && end_process "$xvfb_pid"
  xvfb_pid=
  [ -n "$session_tmp" ] && rm -rf "$session_tmp"
  session_tmp=
}

app_pid=
xvfb_session_cleanup() {
  [ -n "$app_pid" ] && end_process "$app_pid"
  xvfb_session_end
}

xvfb_session_traps() {
  trap xvfb_session_cleanup EXIT
  trap 'exit 1' INT TERM HUP
}
