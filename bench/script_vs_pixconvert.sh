#!/usr/bin/env bash
# Wall time of converting 50 JPEG photos (640 x 480, made from one of the reference photos with
# noise for detail) to GIF two ways: one `pixavue SCRIPT` run without a display whose script
# lists the files with open_start and converts them with begin ... end and run_commands, beside
# 50 separate `pixconvert IN OUT gif` runs. Both use the same (default) settings.
# Needs hyperfine and ImageMagick (to make the photos); neither is a dependency of the program.
#   bench/script_vs_pixconvert.sh BUILD_DIR [COUNT]
set -euo pipefail
build=${1:?build folder holding pixavue and pixconvert}
count=${2:-50}
top=$(cd "$(dirname "$0")/.." && pwd)
data=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
work=$(mktemp -d /tmp/pixbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A script line that contains "exit" or "stop" ends the script: the folder must not.
case "$work" in *exit* | *stop*) echo "unlucky temporary folder name $work, run again" >&2; exit 1 ;; esac
mkdir -p "$work/in" "$work/script" "$work/single" "$work/cfg"
/usr/bin/convert "$data/jpeg/ga_photo_baseline.jpg" -resize '640x480!' -attenuate 0.3 \
  +noise Gaussian -quality 90 "$work/photo.jpg"
for i in $(seq -w 1 "$count"); do
  # Each one a little different, so that no file is a copy of another.
  /usr/bin/convert "$work/photo.jpg" -modulate 100,$((90 + 10#$i % 20)),100 -quality 90 \
    "$work/in/p$i.jpg"
done
cat >"$work/convert.pix" <<EOF
PixScript
warnings_off
open_start
$work/in/*.jpg
open_finish
begin
set_filename_directory $work/script
set_filename_exten .gif
save_file gif
end
run_commands
exit
EOF
cat >"$work/single.sh" <<EOF
for f in $work/in/*.jpg; do
  b=\${f##*/}
  $build/pixconvert "\$f" "$work/single/\${b%.jpg}.gif" gif
done
EOF
export PIXAVUEINI=$work/cfg
# The first run of the program writes its settings files (no question on the runs measured).
env -u DISPLAY -u WAYLAND_DISPLAY "$build/pixavue" "$work/convert.pix" 2>/dev/null || true
hyperfine --warmup 1 --runs 5 \
  -n "pixavue script ($count files)" "env -u DISPLAY -u WAYLAND_DISPLAY $build/pixavue $work/convert.pix" \
  -n "$count x pixconvert" "bash $work/single.sh"
# Both ways made every file.
[ "$(ls "$work/script" | wc -l)" -eq "$count" ] && [ "$(ls "$work/single" | wc -l)" -eq "$count" ] ||
  { echo "not every file was converted" >&2; exit 1; }
cmp -s "$work/script/p01.gif" "$work/single/p01.gif" && echo "p01.gif: the same bytes both ways" ||
  echo "p01.gif: the two ways differ"
