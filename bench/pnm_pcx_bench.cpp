// Throughput of the PBM/PGM/PPM and PCX readers on large pictures made here, read from memory
// (decoding only, no file system). The true-colour cases include the reduction to 256 colours.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/pcx_reader.h"
#include "formats/pnm_reader.h"
#include "settings/settings.h"

namespace pixavue {
namespace {

// Builds 2048 x 2048 PGM, PPM, ASCII PBM and PCX files in memory and times their readers decoding
// them. Each benchmark makes its bytes once in a function-local static and hands them to Run with
// the matching loader; PBM/PGM/PPM share one loader and PCX has its own. Run opens a fresh memory
// ByteSource each iteration and reports megapixels per second and the file size. All generators
// draw pixel values from Sample, so the formats carry comparable content.
constexpr int kWidth = 2048;
constexpr int kHeight = 2048;

// A smooth picture with some texture: value of sample c of pixel (x, y).
uint8_t Sample(int x, int y, int c) {
  // The cast keeps the low eight bits, so the ramps wrap around; for example Sample(10, 3, 0) =
  // (10 + 9 + ((10 ^ 3) & 15)) >> 3 = (10 + 9 + 9) >> 3 = 3.
  return static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + ((x ^ y) & 15)) >> 3);
}

std::vector<uint8_t> RawPnm(const char* magic, int channels) {
  std::string header = std::string(magic) + "\n" + std::to_string(kWidth) + " " +
                       std::to_string(kHeight) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < channels; ++c) out.push_back(Sample(x, y, c));
  return out;
}

std::vector<uint8_t> AsciiPbm() {
  std::string text = "P1\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // A pixel is set when (7x + 3y) mod 5 is 0 or 1, so about two fifths of the pixels are set.
      text += ((x * 7 + y * 3) % 5 < 2) ? '1' : '0';
      // Every pixel is followed by one separator, and the text line breaks after every 35 pixels.
      text += (x % 35 == 34) ? '\n' : ' ';
    }
    text += '\n';
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

// 8 bits in one plane with a colour map, or 24 bits in three planes, run-length encoded.
std::vector<uint8_t> Pcx(int planes) {
  std::vector<uint8_t> out(128, 0);
  // The header bytes are 10, version 5, encoding 1 (run-length) and 8 bits per plane.
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The last column and row are stored little-endian as width - 1 and height - 1; for example 2047
  // is stored as 0xFF, 0x07.
  out[8] = (kWidth - 1) & 0xFF;
  out[9] = (kWidth - 1) >> 8;
  out[10] = (kHeight - 1) & 0xFF;
  out[11] = (kHeight - 1) >> 8;
  out[65] = static_cast<uint8_t>(planes);
  out[66] = kWidth & 0xFF;
  out[67] = kWidth >> 8;
  std::vector<uint8_t> line(kWidth);
  for (int y = 0; y < kHeight; ++y) {
    for (int p = 0; p < planes; ++p) {
      // x / 4 * 4 repeats each sample across four columns, so x = 4 to 7 all take the value at x =
      // 4.
      for (int x = 0; x < kWidth; ++x) line[x] = Sample(x / 4 * 4, y, p);  // runs of about 4
      for (int x = 0; x < kWidth;) {
        int n = 1;
        while (x + n < kWidth && n < 63 && line[x + n] == line[x]) ++n;
        // A count byte is 0xC0 ORed with a run length of at most 63. A single value of 0xC0 or
        // more still gets a count of 1, so that it is not read as a count.
        if (n > 1 || line[x] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
        out.push_back(line[x]);
        x += n;
      }
    }
  }
  if (planes == 1) {
    // Byte 12 introduces the 768-byte colour map, and i / 3 makes index k the grey (k, k, k).
    out.push_back(12);
    for (int i = 0; i < 768; ++i) out.push_back(static_cast<uint8_t>(i / 3));
  }
  return out;
}

using Loader = Block (*)(ByteSource&, const char*, int32_t*, int32_t*, uint8_t*, uint8_t*, uint8_t*,
                         PictureInfo*, const Settings&);

void Run(benchmark::State& state, const std::vector<uint8_t>& file, Loader load) {
  g_warnings = false;
  Settings options;
  options.showLoadProgress = 0;
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  for (auto _ : state) {
    ByteSource src;
    src.OpenMemory(file.data(), file.size());
    PictureInfo info{};
    Block pixels = load(src, "bench", &width, &height, red, green, blue, &info, options);
    if (!pixels) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(pixels.data());
  }
  // kIsIterationInvariantRate multiplies this value by the iteration count and divides by the
  // elapsed time.
  state.counters["MP"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_RawPgm(benchmark::State& state) {
  static const auto file = RawPnm("P5", 1);
  Run(state, file, LoadPBMFromSource);
}
void BM_RawPpm(benchmark::State& state) {
  static const auto file = RawPnm("P6", 3);
  Run(state, file, LoadPBMFromSource);
}
void BM_AsciiPbm(benchmark::State& state) {
  static const auto file = AsciiPbm();
  Run(state, file, LoadPBMFromSource);
}
void BM_Pcx8Bit(benchmark::State& state) {
  static const auto file = Pcx(1);
  Run(state, file, LoadPCXFromSource);
}
void BM_Pcx24Bit(benchmark::State& state) {
  static const auto file = Pcx(3);
  Run(state, file, LoadPCXFromSource);
}

BENCHMARK(BM_RawPgm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPpm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiPbm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcx8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcx24Bit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
