#!/usr/bin/env bash
# The test command's helpers: the report of skipped tests, and that every parameterised test is
# named by its values (never "/0" with raw bytes of its parameter).
#   scripts_test.sh SOURCE_FOLDER BUILD_FOLDER
set -uo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# ---- skipped-tests.sh: a ctest log of each build, as ctest writes it --------------------------
block() {  # number, name, output lines..., then "skip" or "pass" as the last argument
  local n=$1 name=$2
  shift 2
  echo "$n/9 Testing: $name"
  echo "$n/9 Test: $name"
  echo "Output:"
  echo "----------------------------------------------------------"
  local result
  while [ $# -gt 1 ]; do echo "$1"; shift; done
  result=$1
  echo "<end of output>"
  echo "----------------------------------------------------------"
  if [ "$result" = skip ]; then
    echo "Test Pass Reason:"
    echo "Skip regular expression found in output. Regex=[\\[  SKIPPED \\]]"
  else
    echo "Test Passed."
  fi
  echo
}
mkdir -p "$work/one/Testing/Temporary" "$work/two/Testing/Temporary"
{
  block 1 "Suite.NeedsPictures" "[ RUN      ] Suite.NeedsPictures" "/x/a_test.cpp:12: Skipped" \
    "reference pictures not found" "[  SKIPPED ] Suite.NeedsPictures (0 ms)" skip
  block 2 "Suite.Passes" "[ RUN      ] Suite.Passes" "[       OK ] Suite.Passes (0 ms)" pass
  block 3 "Cases/P.T/gone_gif" "[  SKIPPED ] Cases/P.T/gone_gif: no such test in this run" skip
  block 4 "Suite.Silent" "/x/a_test.cpp:40: Skipped" "" "[  SKIPPED ] Suite.Silent (0 ms)" skip
} > "$work/one/Testing/Temporary/LastTest.log"
block 1 "Suite.NeedsPictures" "/x/a_test.cpp:12: Skipped" "reference pictures not found" skip \
  > "$work/two/Testing/Temporary/LastTest.log"
got=$("$src/scripts/skipped-tests.sh" ordinary="$work/one" sanitizer="$work/two")
expected="tests were skipped: 3 in the ordinary build and 1 in the sanitizer build:
   Suite.NeedsPictures: reference pictures not found
   Cases/P.T/gone_gif (ordinary build only): no such test in this run
   Suite.Silent (ordinary build only): (no reason given)"
[ "$got" = "$expected" ] || fail "skipped-tests.sh said:
$got
instead of:
$expected"
: > "$work/two/Testing/Temporary/LastTest.log"
block 2 "Suite.Passes" "[       OK ] Suite.Passes (0 ms)" pass > "$work/one/Testing/Temporary/LastTest.log"
got=$("$src/scripts/skipped-tests.sh" ordinary="$work/one" sanitizer="$work/two")
[ -z "$got" ] || fail "skipped-tests.sh reported skips of a run without any: $got"

# ---- names of parameterised tests -------------------------------------------------------------
for t in "$build"/*_test; do
  [ -x "$t" ] || continue
  # gtest lists an unnamed instance by its number: "  Test/0  # GetParam() = ...".
  unnamed=$(QT_QPA_PLATFORM=offscreen "$t" --gtest_list_tests | grep -E '^  [^ ]*/[0-9]+  # GetParam\(\)' || true)
  [ -z "$unnamed" ] || fail "$(basename "$t") has parameterised tests named by number:
$unnamed"
done

[ "$failed" -eq 0 ] && echo "scripts_test: all passed"
exit "$failed"
