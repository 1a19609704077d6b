#!/usr/bin/env bash
# Whole conversions of a 17.9-megapixel (5184 x 3456) photo-like picture by two builds of
# pixconvert in one hyperfine run each: ppm->pcx, ppm->jpeg, ppm->gif and jpg->gif, default
# settings; GraphicsMagick's `gm convert -colors 256` beside ppm->gif when it is installed. The
# photo is made from one of the reference photos (scaled up, with noise for detail), or named.
# Needs hyperfine and ImageMagick (/usr/bin/convert, to make the photo); GraphicsMagick is
# optional. None of them is a dependency of the program.
#   bench/conversions_before_after.sh BEFORE_BUILD AFTER_BUILD [PHOTO.jpg] [RUNS]
set -euo pipefail
before=${1:?build folder holding pixconvert before the change}
after=${2:?build folder holding pixconvert after the change}
top=$(cd "$(dirname "$0")/.." && pwd)
data=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
runs=${4:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${3:-}
if [ -z "$photo" ]; then
  photo=$work/photo.jpg
  /usr/bin/convert "$data/jpeg/ga_photo_baseline.jpg" -resize '5184x3456!' -attenuate 0.3 \
    +noise Gaussian -quality 90 "$photo"
fi
/usr/bin/convert "$photo" "$work/photo.ppm"
mkdir -p "$work/ini"
export PIXAVUEINI=$work/ini  # default settings
run() {  # run NAME INPUT WORD [extra commands...]
  local name=$1 input=$2 word=$3
  shift 3
  hyperfine -N --warmup 1 --runs "$runs" --command-name "$name before" \
    "$before/pixconvert $input $work/before.$word $word" --command-name "$name after" \
    "$after/pixconvert $input $work/after.$word $word" "$@"
  cmp "$work/before.$word" "$work/after.$word" && echo "$name: the same bytes"
}
run ppm-pcx "$work/photo.ppm" pcx
run ppm-jpeg "$work/photo.ppm" jpeg
if command -v gm >/dev/null; then
  run ppm-gif "$work/photo.ppm" gif --command-name "gm -colors 256" \
    "gm convert $work/photo.ppm -colors 256 $work/gm.gif"
else
  run ppm-gif "$work/photo.ppm" gif
fi
run jpg-gif "$photo" gif
