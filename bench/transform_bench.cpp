// Resizing, cropping and auto-cropping a 17.9-megapixel picture (5184 x 3456, a camera's size).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "transform/crop.h"
#include "transform/resize.h"

namespace pixavue {
namespace {

// 17,915,904 pixels, one byte each.
constexpr int32_t kWidth = 5184, kHeight = 3456;
constexpr int32_t kFrame = 200;  // border of one colour around the content, for auto-crop

// Content that no two neighbours share: a hash of the position, kept off colour 0, inside a
// frame of colour 0.
const std::vector<uint8_t>& Picture() {
  // h >> 24 is 0..255, and % 255 folds 255 to 0, so content is 1..255 and never matches the
  // colour-0 frame. For example, 254 gives 255.
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool frame = x < kFrame || y < kFrame || x >= kWidth - kFrame || y >= kHeight - kFrame;
        const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
        p[static_cast<size_t>(y) * kWidth + x] = frame ? 0 : static_cast<uint8_t>(1 + (h >> 24) % 255);
      }
    return p;
  }();
  return pixels;
}

void Resize(benchmark::State& state, int32_t newWidth, int32_t newHeight) {
  const std::vector<uint8_t>& src = Picture();
  for (auto _ : state) {
    Block out = ResizePicture(src.data(), kWidth, kHeight, newWidth, newHeight);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts output pixels, the number a resize writes.
  state.counters["out_Mpx/s"] = benchmark::Counter(double(newWidth) * newHeight / 1e6,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Integer sizes: 5702 x 3801 here, 4665 x 3110 at -10 %, 2592 x 1728 at half and 10368 x 6912 at
// double.
void BM_ResizePlus10(benchmark::State& s) { Resize(s, kWidth * 11 / 10, kHeight * 11 / 10); }
void BM_ResizeMinus10(benchmark::State& s) { Resize(s, kWidth * 9 / 10, kHeight * 9 / 10); }
void BM_ResizeHalf(benchmark::State& s) { Resize(s, kWidth / 2, kHeight / 2); }
void BM_ResizeDouble(benchmark::State& s) { Resize(s, kWidth * 2, kHeight * 2); }
// 1024 x 682 keeps the 3:2 shape: 3456 * 1024 / 5184 is 682.67, truncated.
void BM_ResizeFit1024(benchmark::State& s) { Resize(s, 1024, 682); }
BENCHMARK(BM_ResizePlus10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeMinus10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeFit1024)->Unit(benchmark::kMillisecond);

// For comparison: what getting and first writing a fresh result buffer of the same size costs
// alone (on virtual machines the page faults of a new block can dominate the resize itself).
void FreshBuffer(benchmark::State& state, size_t size) {
  for (auto _ : state) {
    Block out;
    CheckSwapperSpace(out, size);
    // Writing every byte touches each page of the block, so those first writes are part of the
    // cost measured.
    std::memset(out.data(), 1, size);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_FreshBufferPlus10(benchmark::State& s) {
  // The same 5702 x 3801 bytes as the +10 % resize.
  FreshBuffer(s, size_t(kWidth * 11 / 10) * (kHeight * 11 / 10));
}
void BM_FreshBufferDouble(benchmark::State& s) { FreshBuffer(s, size_t(kWidth * 2) * (kHeight * 2)); }
BENCHMARK(BM_FreshBufferPlus10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshBufferDouble)->Unit(benchmark::kMillisecond);

// For comparison: the same +10 % with the source column computed per pixel.
void BM_ResizePlus10PerPixelDivision(benchmark::State& state) {
  const std::vector<uint8_t>& src = Picture();
  const int64_t nw = kWidth * 11 / 10, nh = kHeight * 11 / 10;
  for (auto _ : state) {
    Block out;
    CheckSwapperSpace(out, static_cast<size_t>(nw * nh));
    for (int64_t j = 0; j < nh; ++j) {
      // Nearest neighbour: output row j takes source row j * kHeight / nh, rounded down. The last
      // row, 3800, maps to 3455, the last source row.
      const uint8_t* row = src.data() + (j * kHeight / nh) * kWidth;
      uint8_t* dst = out.data() + j * nw;
      // Divides once per output pixel, 21,673,302 times per pass.
      for (int64_t i = 0; i < nw; ++i) dst[i] = row[i * kWidth / nw];
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["out_Mpx/s"] =
      benchmark::Counter(double(nw) * nh / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResizePlus10PerPixelDivision)->Unit(benchmark::kMillisecond);

void BM_CropTenPercentEachSide(benchmark::State& state) {
  const std::vector<uint8_t>& src = Picture();
  // kWidth / 10 is 518 and kHeight / 10 is 345.
  const CropCuts cuts{kWidth / 10, kWidth / 10, kHeight / 10, kHeight / 10};
  for (auto _ : state) {
    Block out = CropCopy(src.data(), kWidth, kHeight, cuts);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["out_Mpx/s"] =
      benchmark::Counter(double(kWidth * 8 / 10) * (kHeight * 8 / 10) / 1e6,
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CropTenPercentEachSide)->Unit(benchmark::kMillisecond);

void AutoCropCuts(benchmark::State& state, int mode) {
  const std::vector<uint8_t>& src = Picture();
  for (auto _ : state) {
    // Qualified so that lookup finds the library function, not this wrapper of the same name. The
    // last two arguments are value-initialised.
    CropCuts cuts = pixavue::AutoCropCuts(src.data(), kWidth, kHeight, mode, {}, {});
    // The left cut must equal the 200-pixel frame; it is checked on each pass.
    if (cuts.left != kFrame) state.SkipWithError("frame not found");
    benchmark::DoNotOptimize(cuts);
  }
  // Counts input pixels, since no picture is produced.
  state.counters["in_Mpx/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
void BM_AutoCropRegularCuts(benchmark::State& s) { AutoCropCuts(s, kAutoCropRegular); }
void BM_AutoCropLooseCuts(benchmark::State& s) { AutoCropCuts(s, kAutoCropLoose); }
BENCHMARK(BM_AutoCropRegularCuts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoCropLooseCuts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
