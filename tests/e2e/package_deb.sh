#!/usr/bin/env bash
# cpack makes a Debian package of the build that installs what cmake
# --install installs, under /usr and nowhere else, with the dependencies
# dpkg-shlibdeps finds and no maintainer scripts (the desktop's caches are
# updated by the triggers of shared-mime-info, desktop-file-utils and
# hicolor-icon-theme), so that it installs and removes cleanly. Checked by
# listing the package and unpacking it with dpkg-deb -x.
#   tests/e2e/package_deb.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (cpack or dpkg-dev missing).
set -uo pipefail
build=${1:?usage: package_deb.sh BUILD_DIR}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIP: $tool is not installed (scripts/setup.sh installs cmake and dpkg-dev)"; exit 77; }
done
base=${CORVANTA_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
tmp=$(mktemp -d "$base/package.XXXXXX") && [ -d "$tmp" ] || { echo "FAIL: cannot make a folder under $base"; exit 1; }
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(find "$tmp/out" -maxdepth 1 -name '*.deb')
[ "$(echo "$deb" | wc -w)" = 1 ] || fail "cpack made not one .deb: $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvanta ] || fail "the package is called '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture '$(field Architecture)'"
[ -n "$(field Version)" ] || fail "no version"
address=$(sed -n 's/^CORVANTA_MAINTAINER_ADDRESS:STRING=//p' "$build/CMakeCache.txt")
[ "$(field Maintainer)" = "The Corvanta developers <$address>" ] || fail "the maintainer is '$(field Maintainer)'"
# fonts-dejavu-core: the family the window's text falls back to.
for dependency in libc6 libqt6widgets6 libqt6gui6 libqt6core6 fonts-dejavu-core; do
  field Depends | grep -q "\b$dependency\b" || fail "Depends lacks $dependency: $(field Depends)"
done
dpkg-deb -e "$deb" "$tmp/control"
scripts=$(ls "$tmp/control" | grep -v -x -e control -e md5sums)
[ -z "$scripts" ] || fail "maintainer scripts or conffiles in the package: $scripts"

# Its files: exactly what cmake --install puts under a prefix, here /usr.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort >"$tmp/listed"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null 2>&1 || fail "cmake --install failed"
(cd "$tmp/prefix" && find . -type f | sed 's|^\./|usr/|' | sort) >"$tmp/installed"
diff "$tmp/installed" "$tmp/listed" >"$tmp/diff" ||
  { sed 's/^/  /' "$tmp/diff"; fail "the package's files differ from cmake --install's"; }
! grep -v '^usr/' "$tmp/listed" || fail "files outside /usr"
! grep -e 'mime\.cache$' -e 'mimeinfo\.cache$' "$tmp/listed" || fail "the desktop's caches in the package"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
  fail "files not owned by root"
for f in usr/bin/corvanta usr/bin/corvanta-run usr/share/applications/io.github.corvanta.Corvanta.desktop \
  usr/share/metainfo/io.github.corvanta.Corvanta.metainfo.xml usr/share/doc/corvanta/copyright \
  usr/share/mime/packages/corvanta.xml usr/share/man/man1/corvanta.1.gz usr/share/corvanta/examples/ring.zel \
  usr/share/corvanta/examples/notebooks/tour.ipynb; do
  grep -q -x "$f" "$tmp/listed" || fail "the package lacks /$f"
done

# Unpacked, the programs run and read the shipped examples.
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x failed"
run=$tmp/root/usr/bin/corvanta-run
run_version=$("$run" --version)
[ "$run_version" = "corvanta-run $(field Version) (Kx21-3-7B2)" ] ||
  fail "corvanta-run --version says '$run_version', the package is $(field Version)"
[ "$("$tmp/root/usr/bin/corvanta" --version)" = "corvanta ${run_version#* }" ] ||
  fail "the two programs show different versions"
copyright=$tmp/root/usr/share/doc/corvanta/copyright
grep -q '^License: MIT$' "$copyright" || fail "the copyright file names no MIT licence"
"$run" -q -n 10 "$tmp/root/usr/share/corvanta/examples/ring.zel" || fail "the unpacked corvanta-run failed"

# The Python package, when the build has it: in Debian's interpreter's
# folder, with the interpreter and numpy as dependencies, and working there.
if grep -q '^CORVANTA_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  site=usr/$(sed -n 's/^CORVANTA_PYTHON_INSTALL_DIR:STRING=//p' "$build/CMakeCache.txt")
  grep -q -x "$site/corvanta/__init__.py" "$tmp/listed" || fail "the package lacks /$site/corvanta/__init__.py"
  grep -q -x "$site/corvanta/_core\..*\.so" "$tmp/listed" || fail "the package lacks the module corvanta._core"
  /usr/bin/python3 -c 'import sys; sys.exit(0 if "/'"$site"'" in sys.path else 1)' ||
    fail "/$site is not where Debian's python3 looks for packages"
  for dependency in python3 python3-numpy; do
    field Depends | grep -q "\b$dependency\b" || fail "Depends lacks $dependency: $(field Depends)"
  done
  PYTHONPATH=$tmp/root/$site /usr/bin/python3 -c '
import sys, corvanta
w = corvanta.World.load(sys.argv[1]); w.step(10)
assert w.picture(width=40, height=30)[1].shape == (30, 40, 3)
# The examples the package names are the ones the package installed.
assert corvanta.example("ring").resolve() == __import__("pathlib").Path(sys.argv[1]).resolve(), corvanta.example("ring")
' "$tmp/root/usr/share/corvanta/examples/ring.zel" ||
    fail "the unpacked package corvanta does not work"
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  ! grep -q -F "$source_dir" "$tmp/root/$site/corvanta"/*.py ||
    fail "the package's Python files name a folder of the build machine"
fi
echo "PASS: $(basename "$deb"), $(wc -l <"$tmp/listed") files under /usr, Depends: $(field Depends)"
