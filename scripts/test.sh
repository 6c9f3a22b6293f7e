#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the threaded core tests under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

echo "== normal build"
"$here/scripts/setup.sh" RelWithDebInfo "$here/build"
ctest --test-dir "$here/build" --output-on-failure --no-tests=error -j"$jobs" --timeout 300

echo "== sanitizer build (address + undefined)"
# The sanitized tests run several times slower: a longer deadline per test.
export CORVANTA_TEST_DEADLINE=240
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$here/scripts/setup.sh" Sanitize "$here/build-sanitize"
ctest --test-dir "$here/build-sanitize" --output-on-failure --no-tests=error -j"$jobs" --timeout 600

echo "== thread sanitizer build (the threaded step, the pool and its waits)"
# Any report fails its test: halt_on_error ends the test with TSan's exit code.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S "$here" -B "$here/build-tsan" -DCMAKE_BUILD_TYPE=Tsan -DCORVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-tsan" -j"$jobs" --target core_tests
threaded='FastStepThreads|WorkerPool|WaitWord|StepThreads|ThreadCountTuner|ProgramOnThreads|SinCos|Integrators\.|Accelerations\.'
ctest --test-dir "$here/build-tsan" --output-on-failure --no-tests=error -j"$jobs" --timeout 600 -R "$threaded"

echo "== the Python package (pytest, Debian's interpreter, the normal build)"
# Debian's python3 has the packages setup.sh installs; another python3 first
# on PATH may not. "No tests collected" (exit 5) fails as any failure does.
python=/usr/bin/python3
[ -x "$python" ] || { echo "test: $python is missing (setup.sh installs python3-dev)" >&2; exit 1; }
grep -q '^CORVANTA_BUILD_PYTHON:BOOL=ON' "$here/build/CMakeCache.txt" ||
  { echo "test: the normal build has no Python package (is pybind11-dev installed?)" >&2; exit 1; }
PYTHONPATH="$here/build/python" PYTHONDONTWRITEBYTECODE=1 \
  "$python" -m pytest -q -p no:cacheprovider --rootdir "$here/tests/python" "$here/tests/python" ||
  { code=$?; echo "test: pytest failed (exit $code)" >&2; exit 1; }

echo "== fuzz: every harness for 20 s"
"$here/scripts/fuzz.sh" 20
