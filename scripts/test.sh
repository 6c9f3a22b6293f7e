#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

echo "== normal build"
"$here/scripts/setup.sh" RelWithDebInfo "$here/build"
ctest --test-dir "$here/build" --output-on-failure --no-tests=error -j"$jobs" --timeout 300

echo "== sanitizer build (address + undefined)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$here/scripts/setup.sh" Sanitize "$here/build-sanitize"
ctest --test-dir "$here/build-sanitize" --output-on-failure --no-tests=error -j"$jobs" --timeout 600

echo "== fuzz: every harness for 20 s"
"$here/scripts/fuzz.sh" 20
