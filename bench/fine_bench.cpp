// The Fine reduction (Wu's cut, k-means, adaptive Floyd-Steinberg) alone, beside Slow, on a
// photo of 17.9 megapixels, with the PSNR of its result as a counter. The photo is the file
// that $PIXAVUE_BENCH_PHOTO names (a binary PPM; bench/fine_vs_pngquant.sh passes the one it
// gives pngquant), else a reference photo scaled up to 5184 x 3456 with noise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "color/fine_quantize.h"
#include "color/quantize.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

using namespace pixavue;

// Interleaved 8-bit RGB, three bytes per pixel.
struct Photo {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPpm(const std::string& path, Photo& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  // Only maxval 255 is accepted, and fgetc consumes the byte ending the header so fread starts at
  // the pixels.
  bool ok = std::fscanf(f, "P6 %d %d %d", &out.width, &out.height, &maxval) == 3 &&
            maxval == 255 && std::fgetc(f) != EOF;
  if (ok) {
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    ok = std::fread(out.rgb.data(), 1, out.rgb.size(), f) == out.rgb.size();
  }
  std::fclose(f);
  return ok;
}

// Bilinear enlargement to 5184 x 3456 plus noise of about 5 levels (a sum of uniform draws).
Photo Enlarge(const Photo& p) {
  Photo out;
  out.width = 5184;
  out.height = 3456;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  uint32_t seed = 2024;
  for (int y = 0; y < out.height; ++y) {
    // A real source row: the last output row maps exactly to p.height - 1.
    const double fy = double(y) * (p.height - 1) / (out.height - 1);
    const int y0 = int(fy), y1 = std::min(y0 + 1, p.height - 1);
    for (int x = 0; x < out.width; ++x) {
      const double fx = double(x) * (p.width - 1) / (out.width - 1);
      const int x0 = int(fx), x1 = std::min(x0 + 1, p.width - 1);
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int xx, int yy) { return double(p.rgb[(size_t(yy) * p.width + xx) * 3 + c]); };
        // The weights are x1 - fx and fx - x0, so fx = 2.25 gives 0.75 and 0.25. At the right or
        // bottom edge x1 == x0, and adding the comparison's 1 gives the whole weight to the single
        // sample.
        double v = (at(x0, y0) * (x1 - fx + (x1 == x0)) + at(x1, y0) * (fx - x0)) * (y1 - fy + (y1 == y0)) +
                   (at(x0, y1) * (x1 - fx + (x1 == x0)) + at(x1, y1) * (fx - x0)) * (fy - y0);
        int noise = 0;
        // Each draw adds (seed >> 28) - 8, from -8 to 7; four draws times 0.6 give a standard
        // deviation near 5.5 levels.
        for (int k = 0; k < 4; ++k) {
          seed = seed * 1664525u + 1013904223u;
          noise += int(seed >> 28) - 8;
        }
        v += noise * 0.6;
        out.rgb[(size_t(y) * out.width + x) * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
      }
    }
  }
  return out;
}

const Photo& BenchPhoto() {
  static const Photo photo = [] {
    Photo p;
    // A named file is used at its own size; it is not enlarged, and the reference photo is not
    // read in its place when it fails.
    if (const char* path = std::getenv("PIXAVUE_BENCH_PHOTO"); path && *path) {
      if (!ReadPpm(path, p)) std::fprintf(stderr, "cannot read %s\n", path);
      return p;
    }
    const std::string path = std::string(PIXAVUE_TESTDATA) + "/jpeg/ga_photo_baseline.jpg.ref.ppm";
    if (!ReadPpm(path, p)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      // An empty photo makes Run skip with "no photo".
      return Photo();
    }
    return Enlarge(p);
  }();
  return photo;
}

double Psnr(const Photo& p, const std::vector<uint8_t>& indices, const uint8_t* red,
            const uint8_t* green, const uint8_t* blue) {
  double sum = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint8_t k = indices[i];
    const double d[3] = {double(p.rgb[3 * i]) - red[k], double(p.rgb[3 * i + 1]) - green[k],
                         double(p.rgb[3 * i + 2]) - blue[k]};
    sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  }
  // The mean squared error covers all three channels of every pixel; an MSE of 25 gives 10 *
  // log10(65025 / 25) = 34.2 dB.
  const double mse = sum / (3.0 * double(indices.size()));
  return 10 * std::log10(255.0 * 255.0 / mse);
}

void Run(benchmark::State& state, int32_t method) {
  const Photo& p = BenchPhoto();
  if (p.rgb.empty()) {
    state.SkipWithError("no photo");
    return;
  }
  // The headless platform is installed for the run and detached after the loop, before this local
  // ends; its echo is off, and it is cleared after each iteration with the timer paused.
  HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  // These three settings are set to 0 before the loop; the reduction reads its settings through
  // SettingsSnapshot().
  ChangeSettings([&](Settings& s) {
    s.showLoadProgress = 0;
    s.displaySystemPalette = 0;
    s.checkQuantizeNeeded = 0;
  });
  uint8_t red[256], green[256], blue[256];
  // The last result is copied with the timer paused, so the PSNR after the loop uses the indices
  // and palette of the final iteration.
  std::vector<uint8_t> last;
  for (auto _ : state) {
    Block indices;
    if (QuantizeTrueColor(p.rgb.data(), p.width, p.height, 256, red, green, blue, indices, method, *SettingsSnapshot()) != 0)
      state.SkipWithError("reduction failed");
    benchmark::DoNotOptimize(indices.data());
    state.PauseTiming();
    last.assign(indices.data(), indices.data() + indices.size());
    platform.Clear();
    state.ResumeTiming();
  }
  SetPlatform(nullptr);
  state.counters["PSNR_dB"] = Psnr(p, last, red, green, blue);
  // p.width * p.height is 17,915,904 pixels for the enlarged photo.
  state.counters["MPix/s"] = benchmark::Counter(double(p.width) * p.height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Fine(benchmark::State& s) { Run(s, kDitherFine); }
void BM_Slow(benchmark::State& s) { Run(s, kDitherSlow); }

// Each method runs for at least 2 seconds.
BENCHMARK(BM_Fine)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Slow)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
