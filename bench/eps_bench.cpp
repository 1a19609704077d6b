// Throughput of the EPS writer on a 17.9-megapixel (5184 x 3456) picture of 256 colours: plain
// hexadecimal data, run-length compressed, and compressed with the preview. The file goes to
// /dev/shm when it exists, so that the figures measure the writer rather than the disk (it still
// creates, syncs and renames its file). bench/eps_vs_imagemagick.sh compares the whole
// conversion of a photo with ImageMagick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "print/eps_writer.h"

namespace pixavue {
namespace {

constexpr int32_t kWidth = 5184;
constexpr int32_t kHeight = 3456;

struct Picture {
  std::vector<uint8_t> pixels;
  uint8_t red[256], green[256], blue[256];
};

// Photograph-like: smooth areas (runs of a few pixels) with some texture.
const Picture& Photo() {
  static Picture p;
  if (p.pixels.empty()) {
    p.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        p.pixels[static_cast<size_t>(y) * kWidth + x] =
            static_cast<uint8_t>(((x / 3) * 7 + (y / 2) * 5 + ((x * y) >> 9)) & 255);
    for (int i = 0; i < 256; ++i) {
      p.red[i] = static_cast<uint8_t>(i);
      p.green[i] = static_cast<uint8_t>(255 - i);
      p.blue[i] = static_cast<uint8_t>(i * 7);
    }
  }
  return p;
}

void BM_WritePS(benchmark::State& state) {
  const Picture& p = Photo();
  EpsOptions options;
  options.imageWidth = kWidth / 144.0;
  options.imageHeight = kHeight / 144.0;
  options.compress = state.range(0) != 0;
  options.preview = state.range(1) != 0;
  const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string path = dir + "/pixavue-bench-" + std::to_string(getpid()) + ".eps";
  for (auto _ : state) {
    if (writePS(path, p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, 256, options) != 0)
      state.SkipWithError("writePS failed");
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_WritePS)
    ->ArgNames({"compress", "preview"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
