#!/usr/bin/env bash
# cmake --install into a fresh prefix puts both programs in bin/ and the
# menu entry and icon in the standard share folders, and the entry names
# the installed program and the installed icon.
#   tests/e2e/install_layout.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: install_layout.sh BUILD_DIR}
base=${CORVANTA_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
prefix=$(mktemp -d "$base/install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"

for program in corvanta corvanta-run; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
entry=$prefix/share/applications/corvanta.desktop
[ -f "$entry" ] || fail "share/applications/corvanta.desktop is not installed"
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Type)" = Application ] || fail "the desktop entry is not of type Application"
exec_name=$(value Exec | awk '{ print $1 }')
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', which is not in bin/"
icon=$(value Icon)
icons=$(find "$prefix/share/icons/hicolor" -path "*/apps/$icon.png" | wc -l)
[ "$icons" -gt 0 ] || fail "no icon '$icon' under share/icons/hicolor/*/apps"
for png in $(find "$prefix/share/icons/hicolor" -path "*/apps/$icon.png"); do
  size=$(basename "$(dirname "$(dirname "$png")")")
  if command -v identify >/dev/null; then
    actual=$(identify -format '%wx%h' "$png") || fail "$png is not a picture"
    [ "$actual" = "$size" ] || fail "$png is $actual, filed under $size"
  fi
done
"$prefix/bin/corvanta-run" --help >/dev/null 2>&1 || fail "the installed corvanta-run does not run"
echo "PASS: installed programs, desktop entry and $icons icon sizes"
