#!/usr/bin/env bash
# Says which tests a ctest run skipped, and why, from the JUnit file it wrote
# (ctest --output-junit FILE; the test command writes BUILD_FOLDER/Testing/ctest-junit.xml):
#   skipped-tests.sh ordinary=build/test/Testing/ctest-junit.xml sanitizer=...
# prints nothing when none was skipped, else a count per run and then each skipped test once,
# with the text it gave when it skipped itself (and its run, when not every run skipped it).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: skipped-tests.sh NAME=JUNIT_FILE..." >&2; exit 2; }
for arg in "$@"; do
  run=${arg%%=*}
  junit=${arg#*=}
  [ -f "$junit" ] || continue
  awk -v run="$run" '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      name = $0
      sub(/.*<testcase name="/, "", name)
      sub(/".*/, "", name)
      name = unescape(name)
      skipped = 0; reason = ""; last = ""; next_is_reason = 0; in_output = 0; gtest_skip = 0
    }
    /<skipped / { skipped = 1 }
    /<\/testcase>/ && skipped {
      # A program that skips by its exit status says why in its last line.
      if (reason == "") reason = gtest_skip || last == "" ? "(no reason given)" : last
      printf "%s\t%s\t%s\n", run, name, reason
    }
    {
      line = $0
      if (line ~ /<system-out>/) { in_output = 1; sub(/.*<system-out>/, "", line) }
      if (!in_output) next
      ended = line ~ /<\/system-out>/
      sub(/<\/system-out>.*/, "", line)
      line = unescape(line)
      if (next_is_reason) { reason = line; next_is_reason = 0 }
      # GTEST_SKIP() prints "file:line: Skipped" and then its message.
      else if (line ~ /: Skipped$/ && reason == "") { next_is_reason = 1; gtest_skip = 1 }
      # A test that is not in the run at all says "[  SKIPPED ] name: why".
      else if (line ~ /^\[  SKIPPED \] [^ ]+: / && reason == "") {
        reason = line
        sub(/^\[  SKIPPED \] [^ ]+: /, "", reason)
      }
      if (line ~ /[^ \t]/) last = line
      if (ended) in_output = 0
    }
  ' "$junit"
done | awk -F'\t' -v runs="$*" '
  {
    count[$1]++
    if (!($2 in seen)) { order[++n] = $2; why[$2] = $3; seen[$2] = $1 }
    times[$2]++
  }
  END {
    if (n == 0) exit
    k = split(runs, list, " ")
    line = ""
    for (i = 1; i <= k; i++) {
      r = list[i]
      sub(/=.*/, "", r)
      line = line (i == 1 ? "" : (i == k ? " and " : ", ")) (count[r] + 0) " in the " r " build"
    }
    print "tests were skipped: " line ":"
    for (i = 1; i <= n; i++) {
      t = order[i]
      printf "   %s%s: %s\n", t, times[t] < k ? " (" seen[t] " build only)" : "", why[t]
    }
  }'
