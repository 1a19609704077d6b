#!/usr/bin/env bash
# Says which tests the last ctest run in each build folder skipped, and why:
#   skipped-tests.sh ordinary=build/test sanitizer=build/asan
# prints nothing when none was skipped, else a count per build and then each skipped test once,
# with the text it gave when it skipped itself (and its build, when not every build skipped it).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: skipped-tests.sh NAME=BUILD_FOLDER..." >&2; exit 2; }
for arg in "$@"; do
  build=${arg%%=*}
  log="${arg#*=}/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || continue
  awk -v build="$build" '
    /^[0-9]+\/[0-9]+ Testing: / {
      name = $0
      sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
      reason = ""
      next_is_reason = 0
      next
    }
    next_is_reason { reason = $0; next_is_reason = 0; next }
    # GTEST_SKIP() prints "file:line: Skipped" and then its message.
    /: Skipped$/ && reason == "" { next_is_reason = 1; next }
    # A test that is not in the run at all says "[  SKIPPED ] name: why".
    /^\[  SKIPPED \] [^ ]+: / && reason == "" {
      reason = $0
      sub(/^\[  SKIPPED \] [^ ]+: /, "", reason)
      next
    }
    /^Skip regular expression found/ {
      printf "%s\t%s\t%s\n", build, name, reason == "" ? "(no reason given)" : reason
    }
  ' "$log"
done | awk -F'\t' -v builds="$*" '
  {
    count[$1]++
    if (!($2 in seen)) { order[++n] = $2; why[$2] = $3; seen[$2] = $1; times[$2] = 0 }
    times[$2]++
  }
  END {
    if (n == 0) exit
    k = split(builds, list, " ")
    line = ""
    for (i = 1; i <= k; i++) {
      b = list[i]
      sub(/=.*/, "", b)
      line = line (i == 1 ? "" : (i == k ? " and " : ", ")) (count[b] + 0) " in the " b " build"
    }
    print "tests were skipped: " line ":"
    for (i = 1; i <= n; i++) {
      t = order[i]
      printf "   %s%s: %s\n", t, times[t] < k ? " (" seen[t] " build only)" : "", why[t]
    }
  }'
