#!/usr/bin/env bash
# cmake --install into a fresh prefix puts both programs in bin/, and beside
# them in share/ what the desktop needs to offer them: the menu entry and the
# icons, the file type of .zel files with its icon, the AppStream entry, the
# examples and a man page for each program. Each is checked the way the
# desktop reads it: the entry and the AppStream file by their validators, the
# file type by xdg-mime with XDG_DATA_DIRS pointing into the prefix (where
# the install itself brings the desktop's caches up to date), the man pages
# by groff.
#   tests/e2e/install_layout.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (a checking tool is missing).
set -uo pipefail
build=${1:?usage: install_layout.sh BUILD_DIR}
for tool in desktop-file-validate appstreamcli update-mime-database update-desktop-database xdg-mime \
  mimetype groff identify; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIP: $tool is not installed (scripts/setup.sh installs the test tools)"; exit 77; }
done
base=${CORVANTA_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
prefix=$(mktemp -d "$base/install.XXXXXX") && [ -d "$prefix" ] || { echo "FAIL: cannot make a folder under $base"; exit 1; }
trap 'rm -rf "$prefix" "$prefix.log"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

share=$prefix/share
# A prefix the desktop reads, as ~/.local is.
export XDG_DATA_HOME=$prefix/no-home XDG_DATA_DIRS=$share:/usr/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION  # xdg-mime's own, desktop-neutral answers
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log"; fail "cmake --install failed"; }

for program in corvanta corvanta-run; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
"$prefix/bin/corvanta-run" --help >/dev/null 2>&1 || fail "the installed corvanta-run does not run"

# --- the menu entry and the program's icon ----------------------------------
app_id=io.github.corvanta.Corvanta  # the AppStream id, which the entry and the icon carry too
entry=$share/applications/$app_id.desktop
[ -f "$entry" ] || fail "share/applications/$app_id.desktop is not installed"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
value() { sed -n "s/^$1=//p" "$2"; }
[ "$(value Exec "$entry")" = "corvanta %f" ] || fail "the entry runs '$(value Exec "$entry")', not 'corvanta %f'"
[ -x "$prefix/bin/$(value Exec "$entry" | awk '{ print $1 }')" ] || fail "the entry's program is not in bin/"
icon_sizes() {  # CONTEXT NAME: checks every size of the icon, prints how many there are
  local n=0 png size actual
  for png in $(find "$share/icons/hicolor" -path "*/$1/$2.png"); do
    size=$(basename "$(dirname "$(dirname "$png")")")
    actual=$(identify -format '%wx%h' "$png") || fail "$png is not a picture"
    [ "$actual" = "$size" ] || fail "$png is $actual, filed under $size"
    n=$((n + 1))
  done
  [ "$n" -gt 0 ] || fail "no icon '$2' under share/icons/hicolor/*/$1"
  echo "$n"
}
[ "$(value Icon "$entry")" = "$app_id" ] || fail "the entry's icon is '$(value Icon "$entry")', not $app_id"
apps=$(icon_sizes apps "$(value Icon "$entry")") || exit 1

# --- the file type ------------------------------------------------------------
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$share/mime/packages/corvanta.xml")
[ "$type" = application/x-corvanta-zel ] || fail "the MIME entry defines '$type'"
[ "$(value MimeType "$entry")" = "$type;" ] || fail "the entry opens '$(value MimeType "$entry")', not $type"
types=$(icon_sizes mimetypes "${type/\//-}") || exit 1
for cache in mime/mime.cache applications/mimeinfo.cache; do
  [ -f "$share/$cache" ] || fail "the install did not update share/$cache"
done
for zel in "$share"/corvanta/examples/ring.zel "$prefix/Copy Of RING.ZEL"; do
  [ -f "$zel" ] || cp "$share/corvanta/examples/ring.zel" "$zel"
  got=$(xdg-mime query filetype "$zel")
  [ "$got" = "$type" ] || fail "xdg-mime says $zel is '$got'"
done
got=$(xdg-mime query default "$type")
[ "$got" = "$app_id.desktop" ] || fail "xdg-mime opens $type with '$got', not $app_id.desktop"

# --- the AppStream entry --------------------------------------------------------
metainfo=$(find "$share/metainfo" -name '*.metainfo.xml')
[ "$(echo "$metainfo" | wc -w)" = 1 ] || fail "not one AppStream file in share/metainfo: $metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$id" = "$app_id" ] || fail "the AppStream id is '$id', not $app_id"
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$metainfo is not named after its id $id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream entry does not launch $app_id.desktop"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the AppStream entry's licence is not MIT"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the AppStream entry does not name $type"

# --- the examples ---------------------------------------------------------------
examples=0
for zel in "$share"/corvanta/examples/*.zel; do
  [ "$(stat -c %s "$zel")" -eq 3912 ] || fail "$zel is not 3912 bytes"
  [ -s "${zel%.zel}.txt" ] || fail "$zel has no commentary"
  examples=$((examples + 1))
done
[ "$examples" -ge 5 ] || fail "only $examples examples installed"
[ -z "$(find "$share/corvanta/examples" -type f ! -name '*.zel' ! -name '*.txt' ! -path '*/notebooks/tour.ipynb')" ] ||
  fail "other files among the examples"
[ -s "$share/corvanta/examples/notebooks/tour.ipynb" ] || fail "the notebook is not installed with the examples"

# --- the man pages and the versions ----------------------------------------------
package_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$package_version" ] || fail "no package version in $build/CPackConfig.cmake"
for program in corvanta corvanta-run; do
  page=$share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no man page $page"
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
  version=$("$prefix/bin/$program" --version) || fail "$program --version failed"
  [ "$version" = "$program $package_version (Kx21-3-7B2)" ] ||
    fail "$program --version says '$version', not the package's version $package_version"
  zcat "$page" | grep -qF "\"The Corvanta ${version#* }\"" ||
    fail "the man page of $program does not carry the version '${version#* }'"
  text=$(zcat "$page" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
  for option in $("$prefix/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "the man page of $program leaves out $option"
  done
done

# --- the Python package, when the build has it ----------------------------
python_note=""
if grep -q '^CORVANTA_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  site=$(sed -n 's/^CORVANTA_PYTHON_INSTALL_DIR:STRING=//p' "$build/CMakeCache.txt")
  package=$prefix/$site/corvanta
  ls "$package"/_core.*.so >/dev/null 2>&1 || fail "the module corvanta._core is not in $site/corvanta"
  [ -f "$package/__init__.py" ] && [ -f "$package/sweep.py" ] || fail "the package corvanta lacks its Python files"
  # Installed, it imports from the prefix alone, steps, and draws with the
  # runner in the prefix's bin/.
  PYTHONPATH=$prefix/$site /usr/bin/python3 - "$prefix" "$share/corvanta/examples/ring.zel" <<'PY' ||
import sys, corvanta, corvanta.picture as picture
prefix, ring = sys.argv[1], sys.argv[2]
assert corvanta.__file__.startswith(prefix), corvanta.__file__
assert str(picture.runner_path()) == prefix + "/bin/corvanta-run", picture.runner_path()
w = corvanta.World.load(ring)
w.step(10)
assert w.picture(width=80, height=60)[1].shape == (60, 80, 3)
PY
    fail "the installed package corvanta does not work"
  python_note=", the Python package"
fi

echo "PASS: programs, menu entry, $apps program icons, file type $type with $types icons," \
  "AppStream entry $id, $examples examples, two man pages$python_note"
