#!/usr/bin/env bash
# PNG reading and writing beside other programs, on the 17.9-megapixel photo of the benchmarks
# (bench_photo.sh), each comparison in one hyperfine run:
#   decode: `pixdump` (Pixavue's loading, then the picture as PPM to /dev/null), netpbm's
#           `pngtopnm` and Pillow (`Image.open().load()`), on a 256-colour palette PNG of the
#           photo (no colour reduction in any of them) and on the 24-bit PNG (pixdump then also
#           reduces the colours, with Quick);
#   encode: a 256-colour picture to an indexed PNG at zlib level 9: `pixconvert` (from the
#           palette PNG), netpbm's `pnmtopng -compression=9` (from a PPM) and ImageMagick's
#           `png8:` (from the palette PNG); each time includes reading its input.
# Needs hyperfine, ImageMagick, netpbm and Pillow (for the comparison only).
#   bench/png_vs_others.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder holding pixdump and pixconvert}
build=$(cd "$build" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/bench/bench_photo.sh"
make_bench_photo
cd "$work"
# The 256-colour version, made by Pixavue's Fine reduction.
"$build/pixconvert" photo.png palette.png png --method fine
pngtopnm palette.png > palette.ppm
cat > pil_decode.py <<'PY'
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
Image.open(sys.argv[1]).load()
PY
for input in palette.png photo.png; do
  echo "== decode $input"
  hyperfine -N --warmup 1 --runs 5 --output=null \
    "$build/pixdump $work/$input" \
    "pngtopnm $work/$input" \
    "/usr/bin/python3 $work/pil_decode.py $work/$input"
done
echo "== encode 256 colours"
hyperfine -N --warmup 1 --runs 5 --output=null \
  "$build/pixconvert $work/palette.png $work/ours.png png" \
  "pnmtopng -compression=9 $work/palette.ppm" \
  "/usr/bin/convert $work/palette.png -quality 95 png8:$work/im.png"
"$build/pixconvert" palette.png ours.png png
pnmtopng -compression=9 palette.ppm > netpbm.png
/usr/bin/convert palette.png -quality 95 png8:im.png
ls -l ours.png netpbm.png im.png | awk '{print $5, $9}'
