#!/usr/bin/env bash
# Start-up: pixconvert of one or more builds on a 16 x 16 JPEG, beside djpeg (libjpeg-turbo-progs)
# on the same file, in one hyperfine run. Each program writes its output three ways:
#   new      a new file (the output is removed before each run),
#   replace  over an existing file (one is put there before each run),
#   null     into /dev/null.
# pixconvert quantizes to 256 colours into a GIF (a two-pass quantized decode); djpeg is timed
# writing PPM (its default) and doing the same work as pixconvert (-colors 256 -gif).
# Needs hyperfine, djpeg and ImageMagick (/usr/bin/convert, to make the file); none of them is a
# dependency of the program. The settings folder is an empty one, as on a fresh account.
# JPEG=FILE times that file instead of the 16 x 16 one made from the test pictures (the time of
# the two-pass quantizer depends on the picture's colours).
#   bench/startup_vs_djpeg.sh NAME=BUILD_FOLDER... [RUNS]
#   e.g. bench/startup_vs_djpeg.sh before=../main/build/rel after=build/rel 300
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
data=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
builds=()
runs=300
for arg in "$@"; do
  case $arg in
    *=*) builds+=("$arg") ;;
    *) runs=$arg ;;
  esac
done
if [ ${#builds[@]} -eq 0 ]; then
  echo "usage: $0 NAME=BUILD_FOLDER... [RUNS]" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${JPEG:-}" ]; then
  cp "$JPEG" "$work/tiny.jpg"
else
  /usr/bin/convert "$data/jpeg/ga_photo_baseline.jpg" -resize '16x16!' -strip "$work/tiny.jpg"
fi
mkdir -p "$work/ini"
export PIXAVUEINI=$work/ini

# One command per program and output way; its preparation in the same position.
names=() commands=() prepares=()
add() {  # NAME WAY COMMAND-WITH-@OUT@ EXTENSION
  local out=/dev/null prepare=true file=${1// /_}
  case $2 in
    new) out=$work/$file.new.$4; prepare="rm -f $out" ;;
    replace) out=$work/$file.old.$4; prepare="touch $out" ;;
  esac
  names+=(--command-name "$1 $2")
  commands+=("${3//@OUT@/$out}")
  prepares+=(--prepare "$prepare")
}
for way in new replace null; do
  for build in "${builds[@]}"; do
    name=${build%%=*}
    tool=${build#*=}/pixconvert
    add "pixconvert $name" $way "$tool $work/tiny.jpg @OUT@ gif" gif
  done
  add "djpeg" $way "djpeg -outfile @OUT@ $work/tiny.jpg" ppm
  add "djpeg -colors 256 -gif" $way "djpeg -colors 256 -gif -outfile @OUT@ $work/tiny.jpg" gif
done

for build in "${builds[@]}"; do
  echo "${build%%=*} (${build#*=}/pixconvert): $(ldd "${build#*=}/pixconvert" | wc -l) shared libraries at start"
done
uptime
# hyperfine takes the names and preparations in the order of the commands.
args=()
for i in "${!commands[@]}"; do
  args+=("${names[$((2 * i))]}" "${names[$((2 * i + 1))]}" "${prepares[$((2 * i))]}"
         "${prepares[$((2 * i + 1))]}")
done
hyperfine -N --warmup 30 --runs "$runs" --export-markdown "$work/table.md" --style basic \
  "${args[@]}" "${commands[@]}"
cat "$work/table.md"
