// The display rebuild of a 17.9-megapixel picture (5184 x 3456, the 3:2 frame of an
// 18-megapixel camera) into a 1920 x 1080 client: the size it is drawn at, the
// nearest-neighbour scaling into the padded display buffer, and the expansion of that buffer
// through the colour table into the 32-bit bitmap that is painted. Also the same picture shown
// at its own size (the padded copy), and a small picture enlarged to fill the client.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "shell/display.h"

namespace {

using namespace pixavue;

constexpr int32_t kWidth = 5184;
constexpr int32_t kHeight = 3456;

const std::vector<uint8_t>& Picture() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    return p;
  }();
  return pixels;
}

uint32_t g_table[256];

void Rebuild(benchmark::State& state, int32_t pw, int32_t ph, const uint8_t* pixels,
             bool expand) {
  for (int i = 0; i < 256; ++i) g_table[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  const DisplaySize d = ComputeDisplaySize(603, 1920, 1080, pw, ph);
  std::vector<uint32_t> bitmap(static_cast<size_t>(d.width) * d.height);
  for (auto _ : state) {
    Block buffer = ScaleForDisplay(pixels, pw, ph, d.width, d.height);
    if (expand) ExpandDisplayRows(buffer.data(), d.width, d.height, g_table, bitmap.data(), d.width);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::DoNotOptimize(bitmap.data());
  }
  state.counters["display_px"] = static_cast<double>(d.width) * d.height;
  state.SetItemsProcessed(state.iterations() * d.width * d.height);
}

// 5184 x 3456 drawn at 1620 x 1080: scaling only, then scaling and the bitmap expansion.
void BM_ScaleLargeToClient(benchmark::State& state) {
  Rebuild(state, kWidth, kHeight, Picture().data(), false);
}
BENCHMARK(BM_ScaleLargeToClient)->Unit(benchmark::kMillisecond);

void BM_RebuildLargeToClient(benchmark::State& state) {
  Rebuild(state, kWidth, kHeight, Picture().data(), true);
}
BENCHMARK(BM_RebuildLargeToClient)->Unit(benchmark::kMillisecond);

// 480 x 320 enlarged to 1620 x 1080: most rows repeat the one above.
void BM_RebuildSmallEnlarged(benchmark::State& state) {
  static const std::vector<uint8_t> small(Picture().begin(), Picture().begin() + 480 * 320);
  Rebuild(state, 480, 320, small.data(), true);
}
BENCHMARK(BM_RebuildSmallEnlarged)->Unit(benchmark::kMillisecond);

// The padded copy of the whole picture at its own size (mode 602, width not a multiple of 4).
void BM_PaddedCopyOwnSize(benchmark::State& state) {
  const int32_t w = kWidth - 1;
  for (auto _ : state) {
    Block buffer = ScaleForDisplay(Picture().data(), w, kHeight, w, kHeight);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w) * kHeight);
}
BENCHMARK(BM_PaddedCopyOwnSize)->Unit(benchmark::kMillisecond);

}  // namespace
