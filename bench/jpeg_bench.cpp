// Throughput of the JPEG reader on a 4000 x 3000 photo for each colour path.
//
// The input is a scaled-up photo from the reference pictures (tiff/libtiff_quad-tile.jpg.tiff,
// 512 x 384, bilinear to 4000 x 3000) with a little grain added (+-6 per sample, so that the
// compressed data is about as dense as a real photo's rather than that of a blurred one),
// compressed by libjpeg at quality 90 with 4:2:0 subsampling, as cjpeg does by default. It is written once to
// $TMPDIR/pixavue_jpeg_bench_4000x3000.jpg (path printed) so that djpeg can be timed on the same
// file:  djpeg -colors 256 -outfile /dev/null FILE
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "formats/jpeg_reader.h"
#include "platform/platform.h"
#include "core/memory.h"
#include "settings/settings.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

bool ReadPpm(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF;
  if (ok) {
    rgb.resize(static_cast<size_t>(w) * h * 3);
    ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  }
  std::fclose(f);
  return ok;
}

// Writes the benchmark picture unless it is already there; returns its path (empty on failure).
std::string BenchFile() {
  static std::string path;
  if (!path.empty()) return path;
  std::string target = pixavue::TempDirectory() + "/pixavue_jpeg_bench_4000x3000.jpg";
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && st.st_size > 0) return path = target;

  int sw = 0, sh = 0;
  std::vector<uint8_t> src;
  if (!ReadPpm(std::string(PIXAVUE_TESTDATA) + "/tiff/libtiff_quad-tile.jpg.tiff.ref.ppm", sw, sh, src)) return {};
  FILE* out = std::fopen(target.c_str(), "wb");
  if (!out) return {};
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(kWidth * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    // Bilinear sample of the source at the pixel centre.
    double fy = (y + 0.5) * sh / kHeight - 0.5;
    int y0 = fy < 0 ? 0 : static_cast<int>(fy);
    int y1 = y0 + 1 < sh ? y0 + 1 : sh - 1;
    double ty = fy < 0 ? 0 : fy - y0;
    for (int x = 0; x < kWidth; ++x) {
      double fx = (x + 0.5) * sw / kWidth - 0.5;
      int x0 = fx < 0 ? 0 : static_cast<int>(fx);
      int x1 = x0 + 1 < sw ? x0 + 1 : sw - 1;
      double tx = fx < 0 ? 0 : fx - x0;
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int xx, int yy) { return src[(static_cast<size_t>(yy) * sw + xx) * 3 + c]; };
        double v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        seed = seed * 1664525u + 1013904223u;
        int grain = static_cast<int>(seed >> 28) - 8;  // -8..7
        int value = static_cast<int>(v + 0.5) + grain * 3 / 4;
        row[x * 3 + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(out);
  std::fprintf(stderr, "benchmark picture: %s\n", target.c_str());
  return path = target;
}

void BM_LoadJPEG(benchmark::State& state) {
  using namespace pixavue;
  std::string file = BenchFile();
  if (file.empty()) {
    state.SkipWithError("cannot make the benchmark picture (reference pictures missing?)");
    return;
  }
  HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  Settings options;
  options.jpegDither = static_cast<int32_t>(state.range(0));
  options.showLoadProgress = 1;
  for (auto _ : state) {
    int32_t w = 0, h = 0;
    uint8_t red[256], green[256], blue[256];
    PictureInfo info{};
    Block pixels = LoadJPEG(file.c_str(), &w, &h, red, green, blue, nullptr, &info, options);
    if (pixels.empty()) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
    platform.Clear();
  }
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  SetPlatform(nullptr);
}

}  // namespace

BENCHMARK(BM_LoadJPEG)->ArgName("jpegDither")->Arg(pixavue::kDitherBuiltIn)->Arg(pixavue::kDitherQuick)
    ->Arg(pixavue::kDitherBest)->Arg(pixavue::kDitherSlow)->Arg(pixavue::kDitherGray)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
