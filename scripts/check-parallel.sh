#!/usr/bin/env bash
# Converts 100 pictures of every format Pixavue reads to PNG through GNU parallel, all cores at
# once, and checks every result: each PNG must give exactly the picture its input gives
# (pixdump of both, compared byte for byte).
#   scripts/check-parallel.sh BIN_DIR [TESTDATA]
# BIN_DIR holds pixconvert and pixdump. Exit status 0 when all 100 are right, 1 when one is
# not (each is named), 77 when GNU parallel or the reference pictures are missing.
set -euo pipefail
bin=$(cd "${1:?folder of pixconvert and pixdump}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
data=${2:-${PIXAVUE_TESTDATA:-$top/../shared/testdata}}
command -v parallel > /dev/null || { echo "check-parallel: GNU parallel not installed" >&2; exit 77; }
[ -d "$data/gif" ] || { echo "check-parallel: reference pictures not found" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same options for every run: the defaults (no settings file).
export PIXAVUEINI=$work/settings
mkdir -p "$PIXAVUEINI"

sources=()
for dir in gif jpeg bmp pcx tga pnm tiff xbm sun rle; do
  for f in "$data/$dir"/*; do
    case $f in *.ref.*) continue ;; esac
    sources+=("$f")
  done
done
mkdir -p "$work/in"
for i in $(seq 0 99); do
  src=${sources[$((i * 7919 % ${#sources[@]}))]}
  cp "$src" "$work/in/$(printf 'p%03d' "$i")_$(basename "$src")"
done

parallel --halt never -j "$(nproc)" "$bin/pixconvert" {} {.}.png png ::: "$work"/in/* \
  > "$work/parallel.log" 2>&1 || true
failed=0
for input in "$work"/in/*; do
  case $input in *.png) continue ;; esac
  out=${input%.*}.png
  if [ ! -s "$out" ]; then
    echo "check-parallel: no PNG for $(basename "$input")" >&2
    failed=1
    continue
  fi
  if ! "$bin/pixdump" "$input" > "$work/a.ppm" 2> /dev/null; then
    echo "check-parallel: $(basename "$input") is not read, yet a PNG was written" >&2
    failed=1
    continue
  fi
  "$bin/pixdump" "$out" > "$work/b.ppm" 2> /dev/null || true
  if ! cmp -s "$work/a.ppm" "$work/b.ppm"; then
    echo "check-parallel: $(basename "$out") differs from its input" >&2
    failed=1
  fi
done
converted=$(find "$work/in" -name '*.png' | wc -l)
[ "$failed" = 0 ] && echo "check-parallel: 100 conversions through GNU parallel, $converted PNG files, all right"
exit "$failed"
