// Smoothing a 17.9-megapixel picture (5184 x 3456, a camera's size) with 256 colours: the two
// filters alone, and the whole smoothing (filter, quick quantizer, palette ordering); and the
// workbench's "Test" on a 256-colour picture, with the display palette and the colour expansion
// of a 1920 x 1080 window that a redraw after it needs.
//   bench/smooth_vs_imagemagick.sh puts ImageMagick's 3 x 3 mean and blur beside the filters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "color/display_palette.h"
#include "core/memory.h"
#include "core/picture.h"
#include "shell/display.h"
#include "transform/color_manipulation.h"
#include "transform/smooth.h"

namespace pixavue {
namespace {

constexpr int32_t kWidth = 5184, kHeight = 3456;

struct Indexed {
  std::vector<uint8_t> pixels;
  uint8_t red[256], green[256], blue[256];
};

// A photo-like picture: smooth gradients with a little noise, 256 colours.
const Indexed& Photo() {
  static const Indexed picture = [] {
    Indexed p;
    for (int i = 0; i < 256; ++i) {
      p.red[i] = static_cast<uint8_t>(i);
      p.green[i] = static_cast<uint8_t>((i * 5) & 255);
      p.blue[i] = static_cast<uint8_t>(255 - i);
    }
    p.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
        p.pixels[static_cast<size_t>(y) * kWidth + x] =
            static_cast<uint8_t>((x / 24 + y / 16 + (h >> 29)) & 255);
      }
    return p;
  }();
  return picture;
}

void Filter(benchmark::State& state, int factor) {
  const Indexed& p = Photo();
  std::vector<uint8_t> rgb(p.pixels.size() * 3);
  for (auto _ : state) {
    SmoothToRgb(p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, factor, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}
void BM_Filter3x3(benchmark::State& s) { Filter(s, 50); }
void BM_Filter2x2(benchmark::State& s) { Filter(s, kSmoothTwoByTwo); }
BENCHMARK(BM_Filter3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter2x2)->Unit(benchmark::kMillisecond);

void Whole(benchmark::State& state, int factor) {
  const Indexed& p = Photo();
  for (auto _ : state) {
    SmoothedPicture out;
    SmoothPicture(p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, factor, *SettingsSnapshot(), out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}
void BM_Smooth3x3(benchmark::State& s) { Whole(s, 50); }
void BM_Smooth2x2(benchmark::State& s) { Whole(s, kSmoothTwoByTwo); }
BENCHMARK(BM_Smooth3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth2x2)->Unit(benchmark::kMillisecond);

// "Test" in HSV mode (the dearer one) on 256 colours, the display palette, and the expansion of
// a 1920 x 1080 display bitmap through the new colours: everything a redraw after it computes.
void BM_TestAndRedraw1920x1080(benchmark::State& state) {
  const Indexed& p = Photo();
  BasePalette base;
  base.Fill(p.red, p.green, p.blue);
  ColorOffsets offsets;
  offsets.hue = 40;
  offsets.saturation = -10;
  offsets.bright = 12;
  constexpr int32_t w = 1920, h = 1080;
  std::vector<uint8_t> bitmap(static_cast<size_t>(DisplayRowBytes(w)) * h);
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint32_t> screen(static_cast<size_t>(w) * h);
  uint8_t red[256], green[256], blue[256];
  PictureInfo info{};
  for (auto _ : state) {
    ApplyColorOffsets(base, ColorMode::kHsv, offsets, 256, red, green, blue);
    PaletteHandle palette = BuildDisplayPalette(red, green, blue, 256, PaletteMode::Build, *SettingsSnapshot(), info);
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | palette->entries[i];
    ExpandDisplayRows(bitmap.data(), w, h, table, screen.data(), w);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_TestAndRedraw1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
