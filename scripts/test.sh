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
threaded='FastStepThreads|WorkerPool|WaitWord|StepThreads|ThreadCountTuner|ProgramOnThreads|SinCos'
ctest --test-dir "$here/build-tsan" --output-on-failure --no-tests=error -j"$jobs" --timeout 600 -R "$threaded"

echo "== fuzz: every harness for 20 s"
"$here/scripts/fuzz.sh" 20
