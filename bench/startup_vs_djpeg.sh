#!/usr/bin/env bash
# Start-up: pixconvert of two builds on a 16 x 16 JPEG, beside djpeg (libjpeg-turbo-progs) on the
# same file, once writing PPM (djpeg's default) and once quantizing to 256 colours into a GIF
# (the work pixconvert does: a two-pass quantized decode and a GIF), in one hyperfine run.
# Needs hyperfine, djpeg and ImageMagick (/usr/bin/convert, to make the file); none of them is a
# dependency of the program.
#   bench/startup_vs_djpeg.sh BEFORE_BUILD AFTER_BUILD [RUNS]
set -euo pipefail
before=${1:?build folder holding pixconvert before the change}
after=${2:?build folder holding pixconvert after the change}
top=$(cd "$(dirname "$0")/.." && pwd)
data=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
runs=${3:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/convert "$data/jpeg/ga_photo_baseline.jpg" -resize '16x16!' "$work/tiny.jpg"
mkdir -p "$work/ini"
export PIXAVUEINI=$work/ini
for tool in "$before/pixconvert" "$after/pixconvert"; do
  echo "$tool: $(ldd "$tool" | wc -l) shared libraries"
done
hyperfine -N --warmup 30 --runs "$runs" \
  --command-name "pixconvert before" "$before/pixconvert $work/tiny.jpg $work/b.gif gif" \
  --command-name "pixconvert after" "$after/pixconvert $work/tiny.jpg $work/a.gif gif" \
  --command-name "djpeg" "djpeg -outfile $work/d.ppm $work/tiny.jpg" \
  --command-name "djpeg -colors 256 -gif" "djpeg -colors 256 -gif -outfile $work/d.gif $work/tiny.jpg"
