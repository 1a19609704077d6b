#!/usr/bin/env bash
# Builds and runs every test: the ordinary build, the sanitizer build (ASan + UBSan, clang),
# the ThreadSanitizer build of the tests that run threads, and a short run of every fuzz target
# (libFuzzer).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${PIXAVUE_FUZZ_SECONDS:-20}
"$top/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
# The reference pictures: $PIXAVUE_TESTDATA, else ../shared/testdata beside the checkout.
testdata=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
testdata_found=0
if [ -f "$testdata/MANIFEST.tsv" ]; then
  testdata=$(cd "$testdata" && pwd)
  testdata_found=1
fi
export PIXAVUE_TESTDATA=$testdata

# Runs ctest in a build folder ($1) with a time limit per test ($2); the results, skips with
# their reasons included, go to Testing/ctest-junit.xml there for the closing report.
run_ctest() {
  ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout "$2" \
    --output-junit "$1/Testing/ctest-junit.xml"
}

echo "== ordinary build and tests"
cmake -S "$top" -B "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPIXAVUE_TESTDATA="$testdata" > /dev/null
cmake --build "$top/build/test" -j"$jobs"
run_ctest "$top/build/test" 600

echo "== sanitizer build (ASan + UBSan) and tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Function names in sanitizer reports.
for s in /usr/lib/llvm-14/bin/llvm-symbolizer /usr/bin/llvm-symbolizer-14; do
  if [ -x "$s" ]; then export ASAN_SYMBOLIZER_PATH=$s; break; fi
done
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug \
  -DPIXAVUE_SANITIZE=ON -DPIXAVUE_BENCH=OFF -DPIXAVUE_TESTDATA="$testdata" > /dev/null
cmake --build "$top/build/asan" -j"$jobs"
run_ctest "$top/build/asan" 900

echo "== ThreadSanitizer build and the tests that run threads"
# Any report ends the test that met it with a failure (halt_on_error). No suppressions: the one
# hand-off through Qt's event queue, which the checker cannot see, is annotated in the code.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
if [ -n "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  export TSAN_OPTIONS=$TSAN_OPTIONS:external_symbolizer_path=$ASAN_SYMBOLIZER_PATH
fi
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPIXAVUE_TSAN=ON -DPIXAVUE_BENCH=OFF -DPIXAVUE_TESTDATA="$testdata" > /dev/null
cmake --build "$top/build/tsan" -j"$jobs"
run_ctest "$top/build/tsan" 600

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
  # The reference pictures of the target's format are extra seeds (read only).
  extra=()
  case $name in
    bmp_fuzz) sub=bmp ;; gif_fuzz) sub=gif ;; jpeg_fuzz) sub=jpeg ;; pcx_fuzz) sub=pcx ;;
    pnm_fuzz) sub=pnm ;; sun_fuzz) sub=sun ;; targa_fuzz) sub=tga ;; utah_rle_fuzz) sub=rle ;;
    tiff_fuzz) sub=tiff ;; x11_fuzz) sub=xbm ;; *) sub= ;;
  esac
  if [ -n "$sub" ] && [ -d "$testdata/$sub" ]; then extra=("$testdata/$sub"); fi
  echo "-- $name"
  (cd "$top/build/fuzz" && "./$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 "$work" "$seeds" "${extra[@]}" 2>&1) |
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==[0-9]+==ERROR|SUMMARY)' || true
  # libFuzzer leaves crash-* files in the folder it runs in when it finds something.
  if compgen -G "$top/build/fuzz/crash-*" > /dev/null || compgen -G "$top/build/fuzz/leak-*" > /dev/null ||
     compgen -G "$top/build/fuzz/timeout-*" > /dev/null || compgen -G "$top/build/fuzz/oom-*" > /dev/null; then
    echo "fuzz target $name found a failing input:"
    ls "$top"/build/fuzz/{crash,leak,timeout,oom}-* 2>/dev/null
    exit 1
  fi
done
skipped=$("$top/scripts/skipped-tests.sh" ordinary="$top/build/test/Testing/ctest-junit.xml" \
  sanitizer="$top/build/asan/Testing/ctest-junit.xml" \
  thread-checker="$top/build/tsan/Testing/ctest-junit.xml")
if [ -n "$skipped" ]; then
  echo "== all tests passed, but some $skipped"
  if [ "$testdata_found" -eq 0 ]; then
    echo "   The reference pictures were not found at $testdata; set PIXAVUE_TESTDATA to the"
    echo "   testdata folder (e.g. PIXAVUE_TESTDATA=/path/to/shared/testdata ./scripts/test.sh)."
  fi
else
  echo "== all tests passed"
fi
