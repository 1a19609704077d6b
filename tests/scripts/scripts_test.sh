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

# ---- skipped-tests.sh: the JUnit file of each run, as ctest writes it ---------------------------
testcase() {  # name, status, output lines...
  local name=$1 status=$2
  shift 2
  echo "	<testcase name=\"$name\" classname=\"$name\" time=\"0.01\" status=\"$status\">"
  [ "$status" = notrun ] && echo "		<skipped message=\"SKIP_REGULAR_EXPRESSION_MATCHED\"/>"
  printf '\t\t<system-out>'
  printf '%s\n' "$@"
  echo "</system-out>"
  echo "	</testcase>"
}
junit() {
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<testsuite name="(empty)" tests="4">'
  cat
  echo '</testsuite>'
}
{
  testcase Suite.NeedsPictures notrun "[ RUN      ] Suite.NeedsPictures" \
    "/x/a_test.cpp:12: Skipped" "reference pictures &lt;../testdata&gt; not found" \
    "[  SKIPPED ] Suite.NeedsPictures (0 ms)"
  testcase Suite.Passes run "[       OK ] Suite.Passes (0 ms)"
  testcase Cases/P.T/gone_gif notrun "[  SKIPPED ] Cases/P.T/gone_gif: no such test in this run"
  testcase print_to_cups notrun "no CUPS here" ""
  testcase Suite.Silent notrun "/x/a_test.cpp:40: Skipped" "" "[  SKIPPED ] Suite.Silent (0 ms)"
} | junit > "$work/one.xml"
testcase Suite.NeedsPictures notrun "/x/a_test.cpp:12: Skipped" "reference pictures not found" |
  junit > "$work/two.xml"
got=$("$src/scripts/skipped-tests.sh" ordinary="$work/one.xml" sanitizer="$work/two.xml")
expected="tests were skipped: 4 in the ordinary build and 1 in the sanitizer build:
   Suite.NeedsPictures: reference pictures <../testdata> not found
   Cases/P.T/gone_gif (ordinary build only): no such test in this run
   print_to_cups (ordinary build only): no CUPS here
   Suite.Silent (ordinary build only): (no reason given)"
[ "$got" = "$expected" ] || fail "skipped-tests.sh said:
$got
instead of:
$expected"
testcase Suite.Passes run "[       OK ] Suite.Passes (0 ms)" | junit > "$work/one.xml"
got=$("$src/scripts/skipped-tests.sh" ordinary="$work/one.xml" sanitizer="$work/missing.xml")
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
