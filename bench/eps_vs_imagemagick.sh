#!/usr/bin/env bash
# Wall time of writing EPS: `pixconvert photo.jpg out.eps eps` (plain and --eps-compress) beside
# ImageMagick's `convert photo.jpg eps2:out.eps`, on the 17.9-megapixel (5184 x 3456) photo-like
# JPEG of bench/pixconvert_vs_imagemagick.sh, or on a JPEG you name. pixconvert's time includes
# reading and reducing the JPEG to 256 colours; the `windoze` (BMP) run beside it takes the same
# load and a cheap write, so the difference is the EPS writer's own time. Output sizes are listed
# after the timings. Needs hyperfine and ImageMagick (called as /usr/bin/convert); neither is a
# dependency of the program.
#   bench/eps_vs_imagemagick.sh BUILD_DIR [PHOTO.jpg]
set -euo pipefail
build=${1:?build folder holding pixconvert}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${2:-}
if [ -z "$photo" ]; then
  source "$top/bench/bench_photo.sh"
  make_bench_photo
  photo=$work/photo.jpg
fi
hyperfine -N --warmup 1 --runs 5 \
  "$build/pixconvert $photo $work/load.bmp windoze" \
  "$build/pixconvert $photo $work/plain.eps eps" \
  "$build/pixconvert $photo $work/packed.eps eps --eps-compress" \
  "$build/pixconvert $photo $work/preview.eps eps --eps-compress --eps-preview" \
  "/usr/bin/convert $photo eps2:$work/theirs.eps"
ls -l "$work"/*.eps
