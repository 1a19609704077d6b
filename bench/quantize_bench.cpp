// True-colour reduction on a 12-megapixel photograph (4000 x 3000), each method and the exact
// mapping. The picture is a reference photo scaled up bilinearly with a little deterministic
// noise, so it has many distinct colours like a camera picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "color/quantize.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

using namespace pixavue;

constexpr int kWidth = 4000, kHeight = 3000;

struct Photo {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Reads a binary PPM with maxval 255 (no comments in the reference files).
bool ReadPpm(const std::string& path, Photo& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &out.width, &out.height, &maxval) == 3 && maxval == 255 &&
            std::fgetc(f) != EOF;
  if (ok) {
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    ok = std::fread(out.rgb.data(), 1, out.rgb.size(), f) == out.rgb.size();
  }
  std::fclose(f);
  return ok;
}

// Bilinear enlargement to kWidth x kHeight (16.16 fixed point) plus noise of -2..+2.
std::vector<uint8_t> MakeLargePhoto(const Photo& p) {
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    int64_t fy = static_cast<int64_t>(y) * (p.height - 1) * 65536 / (kHeight - 1);
    int y0 = static_cast<int>(fy >> 16), y1 = std::min(y0 + 1, p.height - 1);
    int64_t wy = fy & 0xFFFF;
    for (int x = 0; x < kWidth; ++x) {
      int64_t fx = static_cast<int64_t>(x) * (p.width - 1) * 65536 / (kWidth - 1);
      int x0 = static_cast<int>(fx >> 16), x1 = std::min(x0 + 1, p.width - 1);
      int64_t wx = fx & 0xFFFF;
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int xx, int yy) {
          return int64_t{p.rgb[(static_cast<size_t>(yy) * p.width + xx) * 3 + c]};
        };
        int64_t top = at(x0, y0) * (65536 - wx) + at(x1, y0) * wx;
        int64_t bottom = at(x0, y1) * (65536 - wx) + at(x1, y1) * wx;
        int64_t v = (top * (65536 - wy) + bottom * wy) >> 32;
        seed = seed * 1664525u + 1013904223u;
        v += static_cast<int>((seed >> 24) % 5) - 2;
        out[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
            static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    }
  }
  return out;
}

const std::vector<uint8_t>& LargePhoto() {
  static const std::vector<uint8_t> photo = [] {
    Photo p;
    std::string path = std::string(PIXAVUE_TESTDATA) + "/tiff/libtiff_quad-tile.jpg.tiff.ref.ppm";
    if (!ReadPpm(path, p)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return std::vector<uint8_t>();
    }
    return MakeLargePhoto(p);
  }();
  return photo;
}

// The same picture with 3-3-2 bits kept per pixel: at most 256 colours, for the exact mapping.
const std::vector<uint8_t>& PosterizedPhoto() {
  static const std::vector<uint8_t> photo = [] {
    std::vector<uint8_t> rgb = LargePhoto();
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] &= 0xE0;
      rgb[i + 1] &= 0xE0;
      rgb[i + 2] &= 0xC0;
    }
    return rgb;
  }();
  return photo;
}

void Run(benchmark::State& state, const std::vector<uint8_t>& rgb, int method, bool check) {
  if (rgb.empty()) {
    state.SkipWithError("reference photo not found");
    return;
  }
  HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  Settings options;
  options.showLoadProgress = 0;
  options.displaySystemPalette = 0;
  options.checkQuantizeNeeded = check;
  uint8_t red[256], green[256], blue[256];
  for (auto _ : state) {
    Block indices;
    if (QuantizeTrueColor(rgb.data(), kWidth, kHeight, 256, red, green, blue, indices, method,
                          options) != 0)
      state.SkipWithError("quantization failed");
    benchmark::DoNotOptimize(indices.data());
    platform.Clear();
  }
  SetPlatform(nullptr);
  state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Exact(benchmark::State& s) { Run(s, PosterizedPhoto(), kDitherQuick, true); }
void BM_Quick(benchmark::State& s) { Run(s, LargePhoto(), kDitherQuick, false); }
void BM_Best(benchmark::State& s) { Run(s, LargePhoto(), kDitherBest, false); }
void BM_Slow(benchmark::State& s) { Run(s, LargePhoto(), kDitherSlow, false); }
void BM_Gray(benchmark::State& s) { Run(s, LargePhoto(), kDitherGray, false); }
// A photo with the check on: the exact pass gives up after its 257th colour.
void BM_QuickChecked(benchmark::State& s) { Run(s, LargePhoto(), kDitherQuick, true); }

BENCHMARK(BM_Exact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Best)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickChecked)->Unit(benchmark::kMillisecond);

}  // namespace
