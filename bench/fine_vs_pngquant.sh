#!/usr/bin/env bash
# The Fine reduction beside pngquant, in time and PSNR, on the 17.9-megapixel photo of the
# benchmarks (bench_photo.sh), in one run:
#   - wall time of `pngquant 256` and of `pixconvert photo.png out.png png --method fine` (each
#     reads the 24-bit PNG and writes a 256-colour PNG), with hyperfine;
#   - the PSNR of both results against the photo;
#   - the Fine reduction alone (and Slow for comparison) on the same pixels, from fine_bench.
# Needs hyperfine, pngquant and ImageMagick (installed here for the comparison only; none of
# them is a dependency of the program).
#   bench/fine_vs_pngquant.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder holding pixconvert and fine_bench}
build=$(cd "$build" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
command -v pngquant > /dev/null && command -v hyperfine > /dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends pngquant hyperfine imagemagick
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/bench/bench_photo.sh"
make_bench_photo
cd "$work"
hyperfine -N --warmup 1 --runs 3 \
  "pngquant 256 --force --output $work/pngquant.png $work/photo.png" \
  "$build/pixconvert $work/photo.png $work/fine.png png --method fine"
echo "PSNR pngquant 256: $(psnr photo.png pngquant.png) dB"
echo "PSNR Fine:         $(psnr photo.png fine.png) dB"
PIXAVUE_BENCH_PHOTO=$work/photo.ppm "$build/fine_bench"
