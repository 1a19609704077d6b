#!/usr/bin/env bash
# The smoothing filters in megapixels per second beside ImageMagick's 3 x 3 mean
# (`-statistic mean 3x3`) and a light blur (`-blur 0x1`) on the same 17.9-megapixel (5184 x 3456)
# photo, made from one of the reference photos (or a PPM you name). ImageMagick's figure is its
# whole run less the run that only reads the file and writes nothing; ours is the filter as
# measured by smooth_bench. Needs hyperfine and ImageMagick (only for the comparison).
#   bench/smooth_vs_imagemagick.sh BUILD_DIR [PHOTO.ppm]
set -euo pipefail
build=${1:?build folder holding smooth_bench}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${2:-}
if [ -z "$photo" ]; then
  source "$top/bench/bench_photo.sh"
  make_bench_photo
  photo=$work/photo.ppm
fi
"$build/smooth_bench" --benchmark_filter='Filter|Smooth' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
hyperfine -N --warmup 1 --runs 5 --export-json "$work/im.json" \
  "/usr/bin/convert $photo null:" \
  "/usr/bin/convert $photo -statistic mean 3x3 null:" \
  "/usr/bin/convert $photo -blur 0x1 null:" > /dev/null
python3 - "$work/im.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
base = runs[0]["median"]
mpx = 5184 * 3456 / 1e6
print(f"ImageMagick read only: {base * 1000:.0f} ms")
for r in runs[1:]:
    t = r["median"] - base
    print(f"{r['command'].split()[2:4]}: {r['median'] * 1000:.0f} ms in all, "
          f"{t * 1000:.0f} ms for the filter = {mpx / t:.0f} Mpx/s")
PY
