// Decoding throughput of the Targa reader (megapixels per second of the RGB stage, before the
// colour reduction) on large pictures built here: colour-mapped 8-bit (type 1), 24-bit true
// colour (type 2) and run-length 24-bit (type 10).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formats/targa_reader.h"
#include "core/picture.h"

namespace {

using pixavue::Block;
using pixavue::ByteSource;

// 4096 is 0x1000, so width and height fit the header's 16-bit fields; each decode covers
// 16,777,216 pixels.
constexpr int kWidth = 4096;
constexpr int kHeight = 4096;

// Fills the 18-byte Targa header: map type at byte 1, image type at 2, and the little-endian map
// length at 5 and 6. Map entries are 24 bits at byte 7, width and height sit at 12 to 15, and
// pixel depth at 16. All other bytes, including the descriptor at 17, stay 0.
std::vector<uint8_t> Header(int type, int bits, int mapLength) {
  std::vector<uint8_t> h(18, 0);
  h[1] = mapLength > 0;
  h[2] = static_cast<uint8_t>(type);
  h[5] = static_cast<uint8_t>(mapLength);
  h[6] = static_cast<uint8_t>(mapLength >> 8);
  h[7] = mapLength > 0 ? 24 : 0;
  h[12] = kWidth & 255;
  h[13] = kWidth >> 8;
  h[14] = kHeight & 255;
  h[15] = kHeight >> 8;
  h[16] = static_cast<uint8_t>(bits);
  return h;
}

// A cheap noisy pattern so that no two neighbouring pixels are alike.
uint8_t Sample(int x, int y, int c) { return static_cast<uint8_t>((x * 7 + y * 13 + c * 101) ^ (x * y >> 3)); }

std::vector<uint8_t> MappedFile() {
  std::vector<uint8_t> f = Header(1, 8, 256);
  // The 256 three-byte map entries follow the header directly, since the ID length is 0.
  for (int i = 0; i < 256; ++i) f.insert(f.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) f.push_back(Sample(x, y, 0));
  return f;
}

std::vector<uint8_t> TrueColorFile() {
  std::vector<uint8_t> f = Header(2, 24, 0);
  // Reserves the 50,331,648 pixel bytes up front, so the file is built without regrowing.
  f.reserve(f.size() + size_t{3} * kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) f.insert(f.end(), {Sample(x, y, 0), Sample(x, y, 1), Sample(x, y, 2)});
  return f;
}

// Alternating runs of 12 equal pixels and literal packets of 20, running across row ends.
std::vector<uint8_t> RunLengthFile() {
  // A packet byte with bit 7 set starts a run of (low 7 bits) + 1 copies of one pixel. Without
  // that bit, that many pixels follow literally.
  std::vector<uint8_t> f = Header(10, 24, 0);
  int64_t left = int64_t{kWidth} * kHeight;
  int64_t n = 0;
  bool run = true;
  while (left > 0) {
    // The 32-pixel cycle divides 16,777,216 exactly, so min never shortens a packet at this size.
    int count = static_cast<int>(std::min<int64_t>(run ? 12 : 20, left));
    // x and y come from the running pixel count n, which is how packets carry on across row ends.
    int x = static_cast<int>(n % kWidth), y = static_cast<int>(n / kWidth);
    if (run) {
      f.insert(f.end(), {uint8_t(0x80 | (count - 1)), Sample(x, y, 0), Sample(x, y, 1), Sample(x, y, 2)});
    } else {
      f.push_back(static_cast<uint8_t>(count - 1));
      for (int i = 0; i < count; ++i)
        f.insert(f.end(), {Sample(x + i, y, 0), Sample(x + i, y, 1), Sample(x + i, y, 2)});
    }
    left -= count;
    n += count;
    run = !run;
  }
  return f;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
  pixavue::g_warnings = false;
  const pixavue::Settings options;
  for (auto _ : state) {
    ByteSource source;
    source.OpenMemory(file.data(), file.size());
    int32_t width = 0, height = 0;
    pixavue::PictureInfo info{};
    // Only the RGB stage is timed; no reduction to 256 colours is called here.
    Block rgb = pixavue::ReadTargaRgb(source, "bench.tga", &width, &height, &info, options);
    if (!rgb) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(rgb.data());
  }
  const double pixels = double(kWidth) * kHeight;
  state.counters["MP/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  // Bytes processed are the file size per iteration, so the byte rate reflects the encoded input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_Type1Mapped8(benchmark::State& state) {
  static const std::vector<uint8_t> file = MappedFile();
  Decode(state, file);
}
void BM_Type2TrueColor24(benchmark::State& state) {
  static const std::vector<uint8_t> file = TrueColorFile();
  Decode(state, file);
}
void BM_Type10RunLength24(benchmark::State& state) {
  static const std::vector<uint8_t> file = RunLengthFile();
  Decode(state, file);
}

BENCHMARK(BM_Type1Mapped8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Type2TrueColor24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Type10RunLength24)->Unit(benchmark::kMillisecond);

}  // namespace
