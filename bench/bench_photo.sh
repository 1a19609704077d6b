# Sourced by the benchmark scripts: makes the 17.9-megapixel (5184 x 3456) photo-like picture of
# the benchmarks from one of the reference photos (scaled up, with noise for detail), as
# photo.jpg, photo.png (24-bit RGB) and photo.ppm in the folder $work. Needs ImageMagick, called
# as /usr/bin/convert (an earlier `convert` on the PATH may be something else).
make_bench_photo() {
  local data=${PIXAVUE_TESTDATA:-$top/../shared/testdata}
  /usr/bin/convert "$data/jpeg/ga_photo_baseline.jpg" -resize '5184x3456!' -attenuate 0.3 \
    +noise Gaussian -quality 90 "$work/photo.jpg"
  /usr/bin/convert "$work/photo.jpg" "$work/photo.png"
  /usr/bin/convert "$work/photo.jpg" "$work/photo.ppm"
}

# PSNR in dB of picture $2 against $1 (ImageMagick's compare: 10 log10(255^2 / MSE) over all
# samples).
psnr() {
  /usr/bin/compare -metric PSNR "$1" "$2" null: 2>&1 || true
}
