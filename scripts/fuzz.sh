#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (address + undefined
# sanitizers) against the core sources, apart from the CMake build, and runs
# each of them for SECONDS seconds, all at once.
#   scripts/fuzz.sh [SECONDS]        (default 60)
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_JOBS
# (compile jobs, default nproc), FUZZ_HARNESSES (names to run, default all).
# Exit status: 0 when no harness found anything, 1 on a finding (its input is
# saved under the build folder's artifacts/), 2 on a build failure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${FUZZ_BUILD:-$here/build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
cxx=${CXX_FUZZ:-clang++}

all_harnesses=(config start_file commentary text_to_real real_to_text)
read -r -a harnesses <<< "${FUZZ_HARNESSES:-${all_harnesses[*]}}"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found (scripts/setup.sh installs clang and libclang-rt-dev)" >&2
  exit 2
fi

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fno-fast-math
       -fno-sanitize-recover=undefined -I"$here/src" -I"$here/fuzz")
mkdir -p "$build/core" "$build/bin" "$build/artifacts" "$build/logs"

echo "== fuzz: building the core with $cxx"
export cxx build
printf '%s\n' "$here"/src/core/*.cpp |
  xargs -P "$jobs" -I{} sh -c 'o="$build/core/$(basename "{}" .cpp).o";
    [ "$o" -nt "{}" ] && [ -z "$(find "$(dirname "{}")" -name "*.h" -newer "$o")" ] ||
    $cxx "$0" "$@" -fsanitize=fuzzer-no-link,address,undefined -c "{}" -o "$o"' "${flags[@]}" ||
  { echo "fuzz: the core does not build" >&2; exit 2; }
rm -f "$build/libcore.a"
ar rcs "$build/libcore.a" "$build"/core/*.o

"$cxx" "${flags[@]}" -fsanitize=address,undefined "$here/fuzz/make_seeds.cpp" "$build/libcore.a" \
  -o "$build/bin/make_seeds" || { echo "fuzz: make_seeds does not build" >&2; exit 2; }
ASAN_OPTIONS=detect_leaks=0 "$build/bin/make_seeds" "$here/fuzz/corpus"

pids=()
for h in "${harnesses[@]}"; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined "$here/fuzz/${h}_fuzz.cpp" \
    "$build/libcore.a" -o "$build/bin/${h}_fuzz" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || { echo "fuzz: a harness does not build" >&2; exit 2; }; done

echo "== fuzz: running ${#harnesses[@]} harnesses for $seconds s each"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Scratch files on a memory file system where there is one: the writers sync.
scratch=$build
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=$(mktemp -d /dev/shm/corvanta-fuzz.XXXXXX)
pids=()
for h in "${harnesses[@]}"; do
  work="$build/corpus/$h"
  mkdir -p "$work"
  dict=()
  [ -f "$here/fuzz/$h.dict" ] && dict=(-dict="$here/fuzz/$h.dict")
  TMPDIR="$scratch" "$build/bin/${h}_fuzz" "$work" "$here/fuzz/corpus/$h" "${dict[@]}" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$h-" \
    >"$build/logs/$h.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$h.log" | tail -1)
    echo "fuzz: $h: no finding, ${runs:-?} runs in $seconds s"
  else
    status=1
    echo "fuzz: $h: FINDING (log $build/logs/$h.log)"
    grep -E 'property violated|ERROR: |runtime error|SUMMARY|Test unit written' "$build/logs/$h.log" || true
  fi
done
# The harnesses' scratch folders.
rm -rf "$scratch"/corvanta-fuzz-*
[ "$scratch" != "$build" ] && rmdir "$scratch"
exit "$status"
