#!/usr/bin/env bash
# Builds Pixavue (the viewer and the tools pixconvert and pixdump, in build/release) and runs the
# viewer with the given arguments: none, a picture file, or -b IN OUT for an unattended
# conversion to an OS/2 bitmap.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --run-only
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DPIXAVUE_TESTS=OFF \
  -DPIXAVUE_BENCH=OFF > /dev/null
# The build shows its progress (the first one takes a few minutes); the program's own output
# follows.
echo "== building Pixavue in build/release" >&2
cmake --build "$top/build/release" --target pixavue pixconvert pixdump -j"$(nproc)" >&2
exec "$top/build/release/pixavue" "$@"
