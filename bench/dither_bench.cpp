// Dithering to the system palette, palette ordering and the dither-table build on a
// 12-megapixel photo (a reference picture scaled up with bilinear interpolation and a little
// noise, then mapped to a 252-colour 6 x 7 x 6 palette).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "color/order_palette.h"
#include "color/system_dither.h"
#include "settings/settings.h"
#include "core/picture.h"

namespace pixavue {
namespace {

// 12,000,000 pixels, the item count of each dither benchmark per iteration.
constexpr int kWidth = 4000, kHeight = 3000;

// Interleaved 8-bit RGB, three bytes per pixel.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> data;
};

// Binary PPM with maxval 255 only.
bool ReadPpm(const std::string& path, Rgb& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  // The spaces in the format match any whitespace, and fgetc takes the single byte that ends the
  // header, so fread starts at the first pixel byte; any maxval other than 255, or a short read,
  // returns false.
  bool ok = std::fscanf(f, "P6 %d %d %d", &out.width, &out.height, &maxval) == 3 && maxval == 255 &&
            std::fgetc(f) != EOF;
  if (ok) {
    out.data.resize(static_cast<size_t>(out.width) * out.height * 3);
    ok = std::fread(out.data.data(), 1, out.data.size(), f) == out.data.size();
  }
  std::fclose(f);
  return ok;
}

// An indexed picture and its palette; colors is 252, the 6 x 7 x 6 cube, and entries 252 to 255
// stay zero.
struct Photo {
  std::vector<uint8_t> pixels;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  int32_t colors = 252;
};

const Photo& TestPhoto() {
  static Photo photo = [] {
    Photo p;
    Rgb src;
    if (!ReadPpm(std::string(PIXAVUE_TESTDATA) + "/tiff/libtiff_quad-tile.jpg.tiff.ref.ppm", src)) {
      // Without the reference pictures: a smooth synthetic gradient of the same size.
      src.width = 64;
      src.height = 48;
      src.data.resize(64 * 48 * 3);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          uint8_t* q = &src.data[(y * 64 + x) * 3];
          q[0] = static_cast<uint8_t>(x * 4);
          q[1] = static_cast<uint8_t>(y * 5);
          q[2] = static_cast<uint8_t>((x + y) * 2);
        }
    }
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b) {
          // The index is r * 42 + g * 6 + b, since 42 = 7 * 6, so the largest is 5 * 42 + 6 * 6 +
          // 5 = 251. Red and blue step by 51 and green by 255 / 6, so g = 3 gives 127 and g = 6
          // gives 255.
          int i = r * 42 + g * 6 + b;
          p.red[i] = static_cast<uint8_t>(r * 51);
          p.green[i] = static_cast<uint8_t>(g * 255 / 6);
          p.blue[i] = static_cast<uint8_t>(b * 51);
        }
    p.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
      // Bilinear sample position in the source, 8 fraction bits.
      int sy = static_cast<int>(static_cast<int64_t>(y) * (src.height - 1) * 256 / (kHeight - 1));
      // At the bottom edge, y1 stays on the last row. With the 48-row fallback, y = 1500 gives sy
      // = 1500 * 47 * 256 / 2999 = 6017, so y0 = 23 and fy = 129.
      int y0 = sy >> 8, fy = sy & 255, y1 = y0 + 1 < src.height ? y0 + 1 : y0;
      for (int x = 0; x < kWidth; ++x) {
        int sx = static_cast<int>(static_cast<int64_t>(x) * (src.width - 1) * 256 / (kWidth - 1));
        int x0 = sx >> 8, fx = sx & 255, x1 = x0 + 1 < src.width ? x0 + 1 : x0;
        int v[3];
        for (int c = 0; c < 3; ++c) {
          auto at = [&](int xx, int yy) { return src.data[(static_cast<size_t>(yy) * src.width + xx) * 3 + c]; };
          // top and bottom carry 8 fraction bits; blending them by fy adds 8 more, and >> 16
          // brings the value back to 0..255.
          int top = at(x0, y0) * (256 - fx) + at(x1, y0) * fx;
          int bottom = at(x0, y1) * (256 - fx) + at(x1, y1) * fx;
          // noise >> 29 is 0..7, so -4 to +3 is added before the clamp.
          noise = noise * 1664525u + 1013904223u;
          int value = ((top * (256 - fy) + bottom * fy) >> 16) + static_cast<int>(noise >> 29) - 4;
          v[c] = value < 0 ? 0 : (value > 255 ? 255 : value);
        }
        // Each channel rounds to the nearest cube level: v = 128 gives red (128 + 25) / 51 = 3 and
        // green (768 + 127) / 255 = 3, while v = 255 gives the top levels 5 and 6.
        int r = (v[0] + 25) / 51, g = (v[1] * 6 + 127) / 255, b = (v[2] + 25) / 51;
        p.pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(r * 42 + g * 6 + b);
      }
    }
    return p;
  }();
  return photo;
}

const std::string& TablePath() {
  // On the first call only, before any timed loop, the table is computed from the system palette
  // and written to a fixed path; BM_DitherToSystem then times reading that file.
  static std::string path = [] {
    std::string p = "/tmp/pixavue-dither-bench.dth";
    auto table = std::make_unique<DitherTable>();
    // false gives the build without the pauses, as in Arg(0) of BM_ComputeDitherTable.
    ComputeDitherTable(g_systemPaletteSnapshot, *table, false);
    WriteDitherTable(p, *table);
    return p;
  }();
  return path;
}

// Warnings and progress off, the picture's own palette.
const Settings& Quiet() {
  // g_warnings is cleared on every call, but the Settings object is built only once.
  g_warnings = false;
  static const Settings options = [] {
    Settings s;
    s.showLoadProgress = 0;
    s.displaySystemPalette = 0;
    return s;
  }();
  return options;
}

// The program's entry point: reads the table file, then dithers.
void BM_DitherToSystem(benchmark::State& state) {
  Quiet();
  const Photo& photo = TestPhoto();
  const std::string& table = TablePath();
  // Each iteration copies pixels and palette back from photo with the timer paused, so every timed
  // call starts from the same input.
  Photo work = photo;
  for (auto _ : state) {
    state.PauseTiming();
    work = photo;
    state.ResumeTiming();
    // count goes back to 252 each time, since the call receives its address.
    int32_t count = work.colors;
    DitherToSystem(work.pixels.data(), work.red, work.green, work.blue, kWidth, kHeight, &count,
                   false, table);
    benchmark::DoNotOptimize(work.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_DitherToSystem)->Unit(benchmark::kMillisecond);

// Without a table (missing "Pixavue.dth"): the cells are searched in full.
void BM_DitherToSystemNoTable(benchmark::State& state) {
  Quiet();
  const Photo& photo = TestPhoto();
  Photo work = photo;
  for (auto _ : state) {
    state.PauseTiming();
    work = photo;
    state.ResumeTiming();
    int32_t count = work.colors;
    DitherWithTable(work.pixels.data(), work.red, work.green, work.blue, kWidth, kHeight, &count,
                    nullptr, 1, false);
    benchmark::DoNotOptimize(work.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_DitherToSystemNoTable)->Unit(benchmark::kMillisecond);

void BM_OrderPalette(benchmark::State& state) {
  const Settings& options = Quiet();
  const Photo& photo = TestPhoto();
  Photo work = photo;
  for (auto _ : state) {
    state.PauseTiming();
    work = photo;
    state.ResumeTiming();
    int32_t count = work.colors;
    OrderPalette(work.pixels.data(), work.red, work.green, work.blue, kWidth, kHeight, &count,
                 options);
    benchmark::DoNotOptimize(work.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_OrderPalette)->Unit(benchmark::kMillisecond);

void BM_MapToSystemByDistance(benchmark::State& state) {
  Quiet();
  const Photo& photo = TestPhoto();
  Photo work = photo;
  for (auto _ : state) {
    state.PauseTiming();
    work = photo;
    state.ResumeTiming();
    int32_t count = work.colors;
    MapToSystemByDistance(work.pixels.data(), work.red, work.green, work.blue, kWidth, kHeight, &count);
    benchmark::DoNotOptimize(work.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_MapToSystemByDistance)->Unit(benchmark::kMillisecond);

// The table computation alone, and with the program's 1 ms pause before every 192 points.
void BM_ComputeDitherTable(benchmark::State& state) {
  auto table = std::make_unique<DitherTable>();
  for (auto _ : state) {
    // Arg(0) or Arg(1) turns the pauses off or on.
    ComputeDitherTable(g_systemPaletteSnapshot, *table, state.range(0) != 0);
    benchmark::DoNotOptimize(table->counts);
  }
}
BENCHMARK(BM_ComputeDitherTable)->Arg(0)->Unit(benchmark::kMillisecond);
// The paused build runs once and is timed in wall-clock time, since its pauses would not show in
// processor time.
BENCHMARK(BM_ComputeDitherTable)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pixavue
