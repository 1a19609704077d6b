#!/usr/bin/env bash
# Checks an installed tree (`cmake --install BUILD --prefix PREFIX`): the desktop entry and the
# AppStream file validate, every man page renders without a warning, the MIME package is
# accepted by the shared MIME database, and the thumbnailer's command makes a PNG that fits the
# asked size for one picture of each format Pixavue reads. Given a build folder instead of a
# prefix, it installs that build into a scratch prefix first.
#   scripts/check-install.sh PREFIX|BUILD [TESTDATA]
# Exit status 0 when everything holds, 1 when something does not (each failure is named), 77
# when a checking tool is missing (desktop-file-utils, appstream, man-db, shared-mime-info).
set -euo pipefail
prefix=$(cd "${1:?installed prefix or build folder}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
data=${2:-${PIXAVUE_TESTDATA:-$top/../shared/testdata}}
share=$prefix/share
failed=0
fail() {
  echo "check-install: $*" >&2
  failed=1
}
for tool in desktop-file-validate appstreamcli man update-mime-database; do
  command -v "$tool" > /dev/null || { echo "check-install: $tool not installed" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$prefix/CMakeCache.txt" ]; then
  cmake --install "$prefix" --prefix "$work/prefix" > /dev/null
  prefix=$work/prefix
  share=$prefix/share
fi

for program in pixavue pixconvert pixdump; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program missing"
done
desktop-file-validate "$share/applications/org.pixavue.Pixavue.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.pixavue.Pixavue.metainfo.xml" > "$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "AppStream metainfo"; }
[ -s "$share/icons/hicolor/scalable/apps/org.pixavue.Pixavue.svg" ] || fail "icon missing"
for page in pixavue pixconvert pixdump; do
  file=$share/man/man1/$page.1
  if ! MANWIDTH=80 man --warnings -l "$file" > "$work/man.txt" 2> "$work/man.err" ||
     [ -s "$work/man.err" ] || ! grep -q "SEE ALSO" "$work/man.txt"; then
    cat "$work/man.err" >&2
    fail "man page $page(1)"
  fi
done
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/pixavue.xml" "$work/mime/packages/"
XDG_DATA_HOME=$work update-mime-database "$work/mime" > "$work/mime.log" 2>&1 &&
  [ ! -s "$work/mime.log" ] && grep -q x-os2-metafile "$work/mime/globs2" ||
  { cat "$work/mime.log" >&2; fail "MIME package"; }

# The thumbnailer: its command with the size, input and output filled in, run for one picture
# of each format; the result must be a PNG of at most 64 x 64 pixels.
entry=$share/thumbnailers/pixavue.thumbnailer
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$exec_line" ] || fail "thumbnailer has no Exec line"
size=64
if [ -d "$data/gif" ]; then
  "$prefix/bin/pixconvert" "$data/jpeg/ga_photo_baseline.jpg" "$work/photo.png" png
  inputs=("$data/gif/ga_photo_256c.gif" "$data/jpeg/ga_photo_baseline.jpg"
          "$data/bmp/ga_photo_windows_8bit.bmp" "$data/pcx/ga_photo_16c_4planes.pcx"
          "$data/tga/ga_photo_im_cmap_rle.tga" "$data/pnm/ga_photo_im.ppm"
          "$data/tiff/ga_photo_bilevel_g4.tif" "$data/xbm/ga_photo_im.xbm"
          "$data/sun/ga_photo_depth24.ras" "$data/rle/ga_photo_colour.rle"
          "$top/fuzz/corpus/metafile_fuzz/sample32.met" "$work/photo.png")
else
  echo "check-install: reference pictures not found; the thumbnailer is tried on a metafile only" >&2
  inputs=("$top/fuzz/corpus/metafile_fuzz/sample32.met")
fi
for input in "${inputs[@]}"; do
  out=$work/thumb.png
  rm -f "$out"
  # The desktop's substitutions: %s size, %i input file, %o output file, %u input URI.
  command=${exec_line//%s/$size}
  command=${command//%i/$input}
  command=${command//%o/$out}
  command=${command//%u/file://$input}
  read -r -a argv <<< "$command"
  [ "${argv[0]}" = pixconvert ] && argv[0]=$prefix/bin/pixconvert
  if ! "${argv[@]}" > "$work/thumb.log" 2>&1; then
    cat "$work/thumb.log" >&2
    fail "thumbnailer failed on $input"
    continue
  fi
  # PNG signature and IHDR: width and height at bytes 16 to 23.
  header=$(od -An -tx1 -N24 "$out" | tr -d ' \n')
  if [ "${header:0:16}" != 89504e470d0a1a0a ]; then
    fail "thumbnail of $input is no PNG"
    continue
  fi
  width=$((16#${header:32:8}))
  height=$((16#${header:40:8}))
  if [ "$width" -lt 1 ] || [ "$height" -lt 1 ] || [ "$width" -gt $size ] || [ "$height" -gt $size ]; then
    fail "thumbnail of $input is $width x $height, not within $size x $size"
  fi
done
[ "$failed" = 0 ] && echo "check-install: installed tree checked (${#inputs[@]} thumbnails)"
exit "$failed"
