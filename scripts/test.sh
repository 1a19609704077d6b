#!/usr/bin/env bash
# Builds and runs every test: the ordinary build, the sanitizer build (ASan + UBSan, clang)
# and a short run of every fuzz target (libFuzzer).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${PIXAVUE_FUZZ_SECONDS:-20}
"$top/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

echo "== ordinary build and tests"
cmake -S "$top" -B "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$top/build/test" -j"$jobs"
ctest --test-dir "$top/build/test" --output-on-failure -j"$jobs" --timeout 600

echo "== sanitizer build (ASan + UBSan) and tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug \
  -DPIXAVUE_SANITIZE=ON -DPIXAVUE_BENCH=OFF > /dev/null
cmake --build "$top/build/asan" -j"$jobs"
ctest --test-dir "$top/build/asan" --output-on-failure -j"$jobs" --timeout 900

echo "== fuzz targets, ${fuzz_seconds}s each"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPIXAVUE_SANITIZE=ON -DPIXAVUE_LIBFUZZER=ON -DPIXAVUE_GUI=OFF -DPIXAVUE_TESTS=OFF \
  -DPIXAVUE_BENCH=OFF > /dev/null
cmake --build "$top/build/fuzz" -j"$jobs"
for src in "$top"/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  seeds="$top/fuzz/corpus/$name"
  work="$top/build/fuzz/corpus-$name"
  mkdir -p "$work"
  echo "-- $name"
  "$top/build/fuzz/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$work" "$seeds" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|SUMMARY)' || true
  # libFuzzer leaves crash-* files in the current folder when it finds something.
  if compgen -G "crash-*" > /dev/null || compgen -G "leak-*" > /dev/null || compgen -G "timeout-*" > /dev/null || compgen -G "oom-*" > /dev/null; then
    echo "fuzz target $name found a failing input:"; ls crash-* leak-* timeout-* oom-* 2>/dev/null
    exit 1
  fi
done
echo "== all tests passed"
