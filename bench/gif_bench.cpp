// GIF decoding throughput in megapixels per second on large pictures built in memory: a
// synthetic photo-like 256-colour picture (plain and interlaced) and a real photograph from the
// test pictures tiled to the same size. Rates are per processor second (the decoder is single-
// threaded), so that they hold on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../tests/formats/gif_test_encoder.h"
#include "core/byte_source.h"
#include "formats/gif_reader.h"
#include "settings/settings.h"

namespace {

using namespace pixavue;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth ramps and soft blobs with a little noise, quantised to 256 indices.
std::vector<uint8_t> PhotoLike(int width, int height) {
  std::mt19937 rng(42);
  std::vector<uint8_t> v(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int dx = x - width / 3, dy = y - height / 2;
      int blob = (dx * dx + dy * dy) / 9000;
      int ramp = x / 40 + y / 30;
      int noise = static_cast<int>(rng() % 5) - 2;
      v[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((blob + ramp + noise) & 255);
    }
  return v;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, int width, int height,
                            const std::vector<uint8_t>& map, bool interlaced) {
  test::GifImageOptions o;
  o.interlaced = interlaced;
  o.minCodeSize = 8;
  return test::GifBuilder("GIF89a", width, height, 8, map).Image(width, height, pixels, o).Trailer().bytes;
}

// A real photograph from the test pictures, repeated to fill kWidth x kHeight.
std::vector<uint8_t> TiledPhoto(std::vector<uint8_t>& map) {
  std::string path = std::string(PIXAVUE_TESTDATA) + "/gif/giflib_porsche.gif";
  int32_t w = 0, h = 0, colors = 0;
  uint8_t r[256] = {}, g[256] = {}, b[256] = {};
  PictureInfo info = {};
  Block tile = LoadGIF(path.c_str(), &w, &h, r, g, b, &colors, &info, Settings{});
  if (!tile) return {};
  map.clear();
  for (int i = 0; i < 256; ++i) map.insert(map.end(), {r[i], g[i], b[i]});
  std::vector<uint8_t> v(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      v[static_cast<size_t>(y) * kWidth + x] = tile[static_cast<size_t>(h - 1 - y % h) * w + x % w];
  return v;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
  g_warnings = false;
  Settings options;
  options.showLoadProgress = 0;
  int32_t w = 0, h = 0, colors = 0;
  uint8_t r[256], g[256], b[256];
  PictureInfo info = {};
  for (auto _ : state) {
    ByteSource src;
    src.OpenMemory(file.data(), file.size());
    Block pixels = LoadGIFFromSource(src, "bench.gif", &w, &h, r, g, b, &colors, &info, options);
    if (!pixels) {
      state.SkipWithError("decoding failed");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  const double megapixels = static_cast<double>(w) * h / 1e6;
  state.counters["MP/s"] =
      benchmark::Counter(megapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_GifPhotoLike(benchmark::State& state) {
  static const std::vector<uint8_t> file =
      Encode(PhotoLike(kWidth, kHeight), kWidth, kHeight, test::TestColorMap(256), false);
  Decode(state, file);
}
BENCHMARK(BM_GifPhotoLike)->Unit(benchmark::kMillisecond);

void BM_GifPhotoLikeInterlaced(benchmark::State& state) {
  static const std::vector<uint8_t> file =
      Encode(PhotoLike(kWidth, kHeight), kWidth, kHeight, test::TestColorMap(256), true);
  Decode(state, file);
}
BENCHMARK(BM_GifPhotoLikeInterlaced)->Unit(benchmark::kMillisecond);

void BM_GifTiledPhotograph(benchmark::State& state) {
  static std::vector<uint8_t> map;
  static const std::vector<uint8_t> pixels = TiledPhoto(map);
  if (pixels.empty()) {
    state.SkipWithError("test picture gif/giflib_porsche.gif not found");
    return;
  }
  static const std::vector<uint8_t> file = Encode(pixels, kWidth, kHeight, map, false);
  Decode(state, file);
}
BENCHMARK(BM_GifTiledPhotograph)->Unit(benchmark::kMillisecond);

}  // namespace
