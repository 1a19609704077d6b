#!/usr/bin/env bash
# Wall time of `pixconvert photo.jpg out.gif gif` beside ImageMagick's
# `convert photo.jpg -colors 256 out.gif` on a 17.9-megapixel (5184 x 3456) photo-like JPEG made
# from one of the reference photos (scaled up, with noise for detail), or on a JPEG you name.
# Needs hyperfine and ImageMagick (for the comparison only; neither is a dependency of the
# program). ImageMagick is called as /usr/bin/convert: an earlier `convert` on the PATH may be
# something else.
#   bench/pixconvert_vs_imagemagick.sh BUILD_DIR [PHOTO.jpg]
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
  "$build/pixconvert $photo $work/ours.gif gif" \
  "/usr/bin/convert $photo -colors 256 $work/theirs.gif"
