#!/usr/bin/env bash
# scripts/run.sh and scripts/setup.sh on machines made up for the test: a
# copy of the two scripts runs with a PATH of its own, where dpkg-query
# reports the packages the case says are missing, and id, sudo, apt-get,
# cmake and the program itself only note how they were called.
#   - run.sh installs and builds only what running needs: with the test
#     tools missing it would install nothing, with everything missing no test
#     tool; setup.sh, for the tests, would install them;
#   - it says what it installs before apt-get runs, through sudo when not root;
#   - not root and without sudo, it prints the one apt-get line to run as
#     root and stops before apt-get and the build.
#   tests/e2e/setup_scripts.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: setup_scripts.sh SOURCE_DIR}
base=${CORVANTA_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
# The made-up machine's tools are written under $tmp: without it they would
# land in /bin (an empty $tmp makes $tmp/bin that), so stop if it is not made.
tmp=$(mktemp -d "$base/setup.XXXXXX") && [ -n "$tmp" ] && [ -d "$tmp" ] ||
  { echo "FAIL: cannot make a folder under $base"; exit 1; }
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; [ -f "$tmp/log" ] && sed 's/^/  log: /' "$tmp/log"; exit 1; }

# What only testing needs: run.sh must never install any of these.
test_tools="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev xvfb xauth xdotool imagemagick
  fonts-urw-base35 x11-utils weston qt6-wayland desktop-file-utils appstream xdg-utils libfile-mimeinfo-perl dpkg-dev
  python3-pytest python3-hypothesis python3-nbconvert python3-ipykernel"

repo=$tmp/repo bin=$tmp/bin
mkdir -p "$repo/scripts" "$repo/build/src/app" "$bin"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/setup.sh" "$repo/scripts/"
for tool in bash env nproc; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
fake() {  # NAME BODY: a tool of the made-up machine
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$1"
  chmod +x "$1"
}
fake "$bin/dpkg-query" 'p=${!#}; for m in $MISSING; do [ "$m" = ALL ] || [ "$m" = "$p" ] && exit 1; done
printf "install ok installed"'
fake "$bin/id" 'echo "$UID_OF_MACHINE"'
fake "$bin/apt-get" 'echo "apt-get $*" >>"$LOG"'
fake "$bin/cmake" 'echo "cmake $*" >>"$LOG"'
fake "$bin/sudo.off" 'echo "sudo $*" >>"$LOG"; exec "$@"'
fake "$repo/build/src/app/corvanta" 'echo "corvanta $*" >>"$LOG"'

# Runs a script of the copy on the machine: MISSING UID SUDO(yes|no) SCRIPT ARGS...
run() {
  local missing=$1 uid=$2 sudo=$3
  shift 3
  rm -f "$bin/sudo"
  [ "$sudo" = yes ] && ln -s sudo.off "$bin/sudo"
  : >"$tmp/log"
  env -i PATH="$bin" HOME="$tmp" MISSING="$missing" UID_OF_MACHINE="$uid" LOG="$tmp/log" \
    "$repo/scripts/$@" >>"$tmp/log" 2>&1
}
has() { grep -q -e "$1" "$tmp/log"; }
# Whether the dry run's list of packages to install holds exactly the package $1.
would_install() { grep '^setup: would install these Debian packages:' "$tmp/log" | cut -d: -f3 | tr ' ' '\n' | grep -qx -- "$1"; }
no_test_tool() {
  local t
  for t in $test_tools; do ! grep -q -w -- "$t" "$tmp/log" || fail "$1: the output names the test tool $t"; done
}

# --- dry runs -------------------------------------------------------------------
run "$test_tools" 0 no run.sh --dry-run || fail "run.sh --dry-run failed"
has "would install nothing" || fail "run.sh --dry-run with only the test tools missing would install something"
has "would build the two programs" || fail "run.sh --dry-run does not say it builds only the two programs"
no_test_tool "run.sh --dry-run, test tools missing"
[ "$(grep -c -e '^apt-get' -e '^cmake' -e '^corvanta' "$tmp/log")" = 0 ] || fail "a dry run ran something"
echo "ok: run.sh --dry-run on a machine without the test tools would install nothing"

run ALL 0 no run.sh --dry-run || fail "run.sh --dry-run failed"
for p in cmake g++ qt6-base-dev; do grep -q -w -- "$p" "$tmp/log" || fail "run.sh --dry-run would not install $p"; done
no_test_tool "run.sh --dry-run, everything missing"
run ALL 0 no setup.sh --dry-run || fail "setup.sh --dry-run failed"
for p in qt6-base-dev libgtest-dev xvfb appstream; do
  grep -q -w -- "$p" "$tmp/log" || fail "setup.sh --dry-run would not install $p"
done
has "would build every target" || fail "setup.sh --dry-run does not say it builds every target"
# cpack's .deb test needs file, the tmpfs tests mount, the video tests ffmpeg: a minimal Debian has none.
for p in file mount ffmpeg jupyter-nbconvert; do would_install "$p" || fail "setup.sh --dry-run would not install $p"; done
echo "ok: run.sh would install only what running needs; setup.sh, for the tests, the test tools too"

run ALL 0 no setup.sh --python --dry-run || fail "setup.sh --python --dry-run failed"
for p in qt6-base-dev pybind11-dev python3-pandas jupyter-core jupyter-nbconvert jupyter-notebook python3-ipykernel ffmpeg; do
  would_install "$p" || fail "setup.sh --python --dry-run would not install $p"
done
for p in libgtest-dev xvfb python3-pytest; do
  ! would_install "$p" || fail "setup.sh --python --dry-run would install the test tool $p"
done
has "would build the two programs and the Python package" || fail "setup.sh --python does not say it builds the Python package"
if run ALL 0 no setup.sh --python --run-only --dry-run; then fail "setup.sh took --python with --run-only"; fi
echo "ok: setup.sh --python would install the Python package's tools and no test tool"

# --- not root, no sudo ------------------------------------------------------------
if run "qt6-base-dev libgl-dev" 1000 no run.sh; then fail "run.sh without root and sudo went on"; fi
line=$(grep '^apt-get install' "$tmp/log")
[ "$line" = "apt-get install --no-install-recommends qt6-base-dev libgl-dev" ] ||
  fail "not the one apt-get line to run as root: '$line'"
has "root" || fail "the message does not say that root is needed"
[ "$(grep -c -e '^apt-get update' -e '^cmake' -e '^corvanta' "$tmp/log")" = 0 ] ||
  fail "without root and sudo it ran apt-get or the build"
echo "ok: without root and sudo run.sh prints the apt-get line for root and stops"

# --- not root, with sudo; and as root ------------------------------------------------
run "qt6-base-dev" 1000 yes run.sh ring.zel || fail "run.sh with sudo failed"
said=$(grep -n 'will be installed with apt-get: qt6-base-dev$' "$tmp/log" | cut -d: -f1)
first_sudo=$(grep -n '^sudo apt-get' "$tmp/log" | head -1 | cut -d: -f1)
[ -n "$said" ] && [ -n "$first_sudo" ] && [ "$said" -lt "$first_sudo" ] ||
  fail "run.sh did not say what it installs before calling apt-get through sudo"
has "^sudo apt-get install -y -qq --no-install-recommends qt6-base-dev$" || fail "sudo did not install qt6-base-dev"
has "^cmake .*-DCORVANTA_BUILD_TESTS=OFF -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_PYTHON=OFF" ||
  fail "run.sh configured tests, benchmarks or the Python package"
has "^corvanta ring.zel$" || fail "run.sh did not start the program on ring.zel"
run "$test_tools" 0 no setup.sh || fail "setup.sh as root failed"
has "^apt-get install -y -qq --no-install-recommends libgtest-dev" || fail "setup.sh as root did not install the test tools"
! has "^sudo" || fail "setup.sh used sudo as root"
# After run.sh the shared build folder's cache says OFF: setup.sh must turn the package on again.
has "^cmake .*-DCORVANTA_BUILD_TESTS=ON -DCORVANTA_BUILD_BENCH=ON -DCORVANTA_BUILD_PYTHON=ON" ||
  fail "setup.sh did not configure the tests and the Python package"
run "" 0 no setup.sh --python || fail "setup.sh --python failed"
has "^cmake .*-DCORVANTA_BUILD_TESTS=OFF -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_PYTHON=ON" ||
  fail "setup.sh --python did not configure the Python package without the tests"
echo "ok: run.sh asks sudo when not root, after saying what it installs; setup.sh as root installs the test tools"
echo "PASS: setup scripts"
