#!/usr/bin/env bash
# Start to first paint of a 17.9-megapixel (5184 x 3456) photo-like JPEG in the viewer, on a
# virtual X display: the build before the preview and the build with it, each run several times,
# and feh beside them. Pixavue writes the moment of each paint into the file PIXAVUE_DEBUG_LOG
# names ("preview painted <ms> ..." for the preview, "painted <ms> ..." for the loaded picture);
# feh counts from its start until its window is mapped (it maps it once the picture is loaded).
# Needs Xvfb, xdotool and ImageMagick (to make the photo); feh is optional. None of them is a
# dependency of the program.
#   bench/first_paint.sh BEFORE_BUILD AFTER_BUILD [PHOTO.jpg] [RUNS]
set -euo pipefail
before=${1:?build folder holding pixavue before the change}
after=${2:?build folder holding pixavue after the change}
top=$(cd "$(dirname "$0")/.." && pwd)
data=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
runs=${4:-5}
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display
photo=${3:-}
if [ -z "$photo" ]; then
  photo=$work/photo.jpg
  /usr/bin/convert "$data/jpeg/ga_photo_baseline.jpg" -resize '5184x3456!' -attenuate 0.3 \
    +noise Gaussian -quality 90 "$photo"
fi
# A palette snapshot: no first-start question about the dither table.
mkdir -p "$work/ini"
head -c 768 /dev/zero >"$work/ini/Pixavue.pal"

now_ms() { date +%s%3N; }

# Runs one viewer: prints "<ms to preview or -> <ms to picture>".
viewer_run() {
  local program=$1 log=$work/paint.log
  rm -f "$log"
  local start
  start=$(now_ms)
  PIXAVUEINI=$work/ini PIXAVUE_DEBUG_LOG=$log "$program" "$photo" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    grep -q '^painted ' "$log" 2>/dev/null && break
    sleep 0.02
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  local preview painted
  preview=$(awk '/^preview painted /{print $3; exit}' "$log" 2>/dev/null || true)
  painted=$(awk '/^painted /{print $2; exit}' "$log" 2>/dev/null || true)
  echo "${preview:+$((preview - start))} $((painted - start))" | sed 's/^ /- /'
}

feh_run() {
  local start
  start=$(now_ms)
  feh "$photo" >/dev/null 2>&1 &
  local pid=$!
  xdotool search --sync --onlyvisible --class feh >/dev/null 2>&1
  local end
  end=$(now_ms)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  echo $((end - start))
}

summary() {  # mean and smallest of the numbers on standard input
  awk '$1 != "-" {s += $1; n++; if (min == "" || $1 < min) min = $1}
       END {if (n) printf "mean %6.0f ms  min %6.0f ms  (%d runs)\n", s / n, min, n; else print "none"}'
}

echo "Start to first paint, $(basename "$photo"), $runs runs each (the two builds in turn)"
: >"$work/before.txt"
: >"$work/after.txt"
for _ in $(seq "$runs"); do
  viewer_run "$before/pixavue" >>"$work/before.txt"
  viewer_run "$after/pixavue" >>"$work/after.txt"
done
for side in before after; do
  build=$before
  [ "$side" = after ] && build=$after
  echo "$build/pixavue"
  echo "  preview shown:   $(awk '{print $1}' "$work/$side.txt" | summary)"
  echo "  picture shown:   $(awk '{print $2}' "$work/$side.txt" | summary)"
done
if command -v feh >/dev/null; then
  echo "feh"
  echo "  window mapped:   $(for _ in $(seq "$runs"); do feh_run; done | summary)"
fi
