#!/usr/bin/env bash
# Wall time of `pixdump FILE` beside ImageMagick's `convert FILE ppm:-` on the same files:
# the small reference pictures of ../shared/testdata (all of one format per run) and large
# pictures made from one of its photos. Needs hyperfine and ImageMagick (for the comparison
# only; neither is a dependency of the program). ImageMagick is called as /usr/bin/convert:
# an earlier `convert` on the PATH may be something else.
#   bench/pixdump_vs_imagemagick.sh BUILD_DIR [FORMAT...]     FORMAT: gif bmp jpeg pcx pnm tga sun rle
set -euo pipefail
convert() { /usr/bin/convert "$@"; }
build=${1:?build folder holding pixdump}
shift
formats=("${@:-gif bmp}")
top=$(cd "$(dirname "$0")/.." && pwd)
data=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
pixdump=$build/pixdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A large photo-like picture: one reference photo scaled to 4000 x 3000.
photo=$(ls "$data"/tga/*photo*type2_24bit*.ref.ppm | head -n 1)
convert "$photo" -resize '4000x3000!' "$work/big.ppm"

make_big() {
  case $1 in
    gif) convert "$work/big.ppm" -colors 256 "$work/big.gif" ;;
    bmp) convert "$work/big.ppm" -colors 256 -type Palette BMP3:"$work/big8.bmp"
         convert "$work/big.ppm" BMP3:"$work/big24.bmp" ;;
    jpeg) convert "$work/big.ppm" -quality 90 "$work/big.jpg" ;;
    pcx) convert "$work/big.ppm" -colors 256 -type Palette "$work/big.pcx" ;;
    pnm) cp "$work/big.ppm" "$work/big_copy.ppm"; convert "$work/big.ppm" -colorspace Gray "$work/big.pgm" ;;
    tga) convert "$work/big.ppm" "$work/big.tga" ;;
    sun) convert "$work/big.ppm" -colors 256 SUN:"$work/big8.ras" ;;
    rle) pnmtorle "$work/big.ppm" > "$work/big.rle" 2>/dev/null || true ;;
  esac
}

for f in ${formats[@]}; do
  make_big "$f"
  echo "== $f: large pictures"
  for file in "$work"/big*; do
    case $file in *big.ppm) [ "$f" = pnm ] || continue ;; esac
    case $f in
      gif) [[ $file == *.gif ]] || continue ;; bmp) [[ $file == *.bmp ]] || continue ;;
      jpeg) [[ $file == *.jpg ]] || continue ;; pcx) [[ $file == *.pcx ]] || continue ;;
      pnm) [[ $file == *.p?m ]] || continue ;; tga) [[ $file == *.tga ]] || continue ;;
      sun) [[ $file == *.ras ]] || continue ;; rle) [[ $file == *.rle ]] || continue ;;
    esac
    [ -s "$file" ] || continue
    hyperfine -N --warmup 1 --runs 5 --export-markdown "$work/r.md" \
      "$pixdump $file" "/usr/bin/convert $file ppm:-" > /dev/null 2>&1 || true
    echo "$(basename "$file"):"; sed -n '3,4p' "$work/r.md"
  done
  echo "== $f: every reference picture of the format, one after another"
  dir=$f; [ "$f" = jpeg ] && dir=jpeg
  files=$(ls "$data/$dir"/* 2>/dev/null | grep -v '\.ref\.ppm$' || true)
  [ -n "$files" ] || continue
  printf '%s\n' $files > "$work/list"
  hyperfine -N --warmup 1 --runs 5 --export-markdown "$work/r.md" \
    "sh -c 'while read f; do $pixdump \"\$f\" >/dev/null 2>&1; done < $work/list; true'" \
    "sh -c 'while read f; do /usr/bin/convert \"\$f[0]\" ppm:- >/dev/null 2>&1; done < $work/list; true'" > /dev/null 2>&1 || true
  sed -n '3,4p' "$work/r.md"
done
