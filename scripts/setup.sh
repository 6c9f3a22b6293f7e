#!/usr/bin/env bash
# Installs the Debian packages that are missing (with apt-get, as root or
# through sudo), then configures and builds The Corvanta.
#   scripts/setup.sh [--run-only | --python] [--dry-run] [BUILD_TYPE] [BUILD_DIR]
# By default: everything building, running and testing needs, and every
# target is built (tests, benchmarks, fuzzers, the Python package).
# --run-only: only what building and running the two programs needs, and
# only they are built. --python: the two programs and the Python package
# corvanta with what its sweeps, notebooks and videos use (numpy, pandas,
# Dask, matplotlib, Jupyter, ffmpeg), no test tools.
# --dry-run: says which packages it would install and what it would build,
# and does neither. BUILD_TYPE is Debug, Release, RelWithDebInfo (the
# default) or Sanitize (address + undefined).
set -euo pipefail

case $0 in */*) self_dir=${0%/*} ;; *) self_dir=. ;; esac
here=$(cd "$self_dir/.." && pwd)
run_only=0 python_only=0 dry_run=0
while [ $# -gt 0 ]; do
  case $1 in
    --run-only) run_only=1 ;;
    --python) python_only=1 ;;
    --dry-run) dry_run=1 ;;
    -*) echo "setup: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
if [ "$run_only" -eq 1 ] && [ "$python_only" -eq 1 ]; then
  echo "setup: --run-only and --python exclude each other" >&2; exit 2
fi
build_type=${1:-RelWithDebInfo}
build_dir=${2:-$here/build}

# Building and running the two programs.
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-dejavu-core
  libsleef-dev                                   # the double-precision path's vector math
)
# The Python package, its sweeps, notebooks and videos.
python_packages=(
  pybind11-dev python3-dev python3-numpy       # the Python package corvanta
  python3-pandas python3-tqdm python3-pil      # its sweeps and pictures
  python3-dask python3-distributed             # sweeps on a cluster
  python3-matplotlib python3-ipykernel         # the notebook's figures and kernel
  jupyter-core jupyter-nbconvert jupyter-notebook  # the jupyter command: nbconvert, notebook
  ffmpeg                                       # videos: animate, --video, Export Movie
)
if [ "$python_only" -eq 1 ]; then
  packages+=("${python_packages[@]}")
fi
if [ "$run_only" -eq 0 ] && [ "$python_only" -eq 0 ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
    libhwy-dev                                   # the double path's benchmark of a second vector math library
    clang libclang-rt-dev                        # fuzzers
    locales                                      # tests in other locales
    mount                                        # tests in a private tmpfs (a minimal Debian lacks mount)
    xvfb xauth xdotool imagemagick x11-utils     # the window in a real X server
    weston qt6-wayland                           # the window on Wayland (headless weston)
    fonts-urw-base35                             # fonts that map Arial elsewhere: the window must not care
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
    groff-base dpkg-dev file                     # install, man pages and package checks (cpack needs file)
    "${python_packages[@]}"
    python3-pytest python3-hypothesis            # the Python package's tests
  )
fi

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "setup: this script installs Debian packages with apt-get, which this system does not have." >&2
  echo "setup: install the equivalents of: ${packages[*]}" >&2
  exit 1
fi
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

what="every target"
# The Python package is named ON or OFF each time: the build folder is
# shared by the modes, and its cache keeps what an earlier one chose.
cmake_options=(-DCORVANTA_BUILD_TESTS=ON -DCORVANTA_BUILD_BENCH=ON -DCORVANTA_BUILD_PYTHON=ON)
if [ "$build_type" = Sanitize ]; then
  # The benchmarks are built (and so kept building) in the normal build;
  # under the sanitizers nothing runs them.
  what="every target but the benchmarks"
  cmake_options=(-DCORVANTA_BUILD_TESTS=ON -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_PYTHON=OFF)
fi
if [ "$run_only" -eq 1 ]; then
  what="the two programs, corvanta and corvanta-run"
  cmake_options=(-DCORVANTA_BUILD_TESTS=OFF -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_PYTHON=OFF)
fi
if [ "$python_only" -eq 1 ]; then
  what="the two programs and the Python package corvanta"
  cmake_options=(-DCORVANTA_BUILD_TESTS=OFF -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_PYTHON=ON)
fi

if [ "$dry_run" -eq 1 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: would install these Debian packages: ${missing[*]}"
  else
    echo "setup: would install nothing: every package needed is there"
  fi
  echo "setup: would build $what ($build_type) in $build_dir"
  exit 0
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: these Debian packages are missing and will be installed with apt-get: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      {
        echo "setup: installing packages needs root, and sudo is not installed here."
        echo "setup: run this one line as root, then run this script again:"
        echo "apt-get install --no-install-recommends ${missing[*]}"
      } >&2
      exit 1
    fi
    echo "setup: asking sudo for root (it may ask for your password)"
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "setup: building $what ($build_type) in $build_dir"
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" "${cmake_options[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
