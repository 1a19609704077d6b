// Decoding throughput of the Sun raster and Utah RLE readers on large pictures built here.
// Counters: MP/s is megapixels decoded per second, including the reduction of true colour.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formats/sun_reader.h"
#include "formats/utah_rle_reader.h"
#include "color/quantize.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace pixavue {
namespace {

// 2048 x 1536 is 3,145,728 pixels per decode. Rows are 2048 bytes at 8 bits and 6144 at 24 bits,
// both even, so the 16-bit row padding of Sun rasters adds nothing.
constexpr int kWidth = 2048, kHeight = 1536;

// Writes the most significant byte first, so 2048 (0x800) becomes 00 00 08 00.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void PutLE16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A picture with smooth gradients and flat areas, so run-length files have both runs and
// literal stretches, as photographs and drawings do.
uint8_t Sample(int x, int y, int c) {
  // Every third diagonal band of 64 x 64 tiles is flat (30, 70 or 110 for channels 0 to 2).
  // Elsewhere a ramp changes every 8 pixels along x in channel 0 but every 2 or 3 in channel 2,
  // which gives both long runs and short literal stretches.
  if (((x / 64) + (y / 64)) % 3 == 0) return static_cast<uint8_t>(40 * c + 30);
  return static_cast<uint8_t>((x * (c + 1) + y * (3 - c)) / 8);
}

// Writes eight big-endian words: magic, width, height, depth, data length, type, map type (1 only
// when a map is given) and map length in bytes. The map itself follows.
std::vector<uint8_t> SunHeader(int depth, int type, size_t length, const std::vector<uint8_t>& map) {
  std::vector<uint8_t> out;
  for (uint32_t v : {0x59A66A95u, uint32_t{kWidth}, uint32_t{kHeight}, uint32_t(depth),
                     uint32_t(length), uint32_t(type), map.empty() ? 0u : 1u, uint32_t(map.size())})
    PutBE32(out, v);
  out.insert(out.end(), map.begin(), map.end());
  return out;
}

// Each row is encoded on its own, so no run crosses a row end. A run of 3 to 256 equal bytes
// becomes 0x80, count - 1, value, and shorter runs stay literal. For example, 8 pixels of value 12
// give 80 07 0C.
std::vector<uint8_t> Sun8Rle() {
  std::vector<uint8_t> data;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth;) {
      uint8_t v = Sample(x, y, 0);
      int n = 1;
      while (x + n < kWidth && n < 256 && Sample(x + n, y, 0) == v) ++n;
      if (n >= 3) {
        data.insert(data.end(), {0x80, static_cast<uint8_t>(n - 1), v});
      } else {
        for (int i = 0; i < n; ++i) {
          // 0x80 is the escape byte, so a literal 0x80 is written as 0x80 followed by a zero
          // count.
          if (v == 0x80) data.insert(data.end(), {0x80, 0});
          else data.push_back(v);
        }
      }
      x += n;
    }
  }
  // Three planes of 256 bytes, red then green then blue, each an inverted grey ramp: index 0 is
  // white and 255 is black.
  std::vector<uint8_t> map(768);
  for (int i = 0; i < 256; ++i) map[i] = map[256 + i] = map[512 + i] = static_cast<uint8_t>(255 - i);
  std::vector<uint8_t> file = SunHeader(8, 2, data.size(), map);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<uint8_t> Sun24() {
  // Type 1 with no map. Samples go blue, green, red, the byte order of 24-bit Sun pixels.
  std::vector<uint8_t> file = SunHeader(24, 1, size_t{kWidth} * kHeight * 3, {});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 2; c >= 0; --c) file.push_back(Sample(x, y, c));
  return file;
}

std::vector<uint8_t> UtahColour() {
  std::vector<uint8_t> file = {0x52, 0xCC};
  PutLE16(file, 0);
  PutLE16(file, 0);
  PutLE16(file, kWidth);
  PutLE16(file, kHeight);
  file.insert(file.end(), {0x02, 3, 8, 0, 8, 0});  // no background, 3 channels, filler
  for (int y = 0; y < kHeight; ++y) {
    // Opcode 1 with operand 1 moves down one scan line. The first row needs no such move.
    if (y > 0) file.insert(file.end(), {1, 1});  // next scan line
    for (int c = 0; c < 3; ++c) {
      file.insert(file.end(), {2, static_cast<uint8_t>(c)});
      for (int x = 0; x < kWidth;) {
        // Utah RLE counts y from the bottom, so the first scan line written is the last row that
        // Sample describes.
        uint8_t v = Sample(x, kHeight - 1 - y, c);
        int n = 1;
        while (x + n < kWidth && n < 256 && Sample(x + n, kHeight - 1 - y, c) == v) ++n;
        if (n >= 3) {
          // A run opcode is followed by count - 1 and then the value, padded to a 16-bit word.
          file.insert(file.end(), {6, static_cast<uint8_t>(n - 1), v, 0});
        } else {
          // A literal stretch grows while each next sample differs from the one before, up to 256.
          // A pair of equal neighbours is left for the next pass, so 5 6 7 7 7 7 gives a literal 5
          // 6 7 and then a run of three 7s.
          int m = n;
          while (x + m < kWidth && m < 256 && Sample(x + m, kHeight - 1 - y, c) !=
                                                  Sample(x + m - 1, kHeight - 1 - y, c))
            ++m;
          file.insert(file.end(), {5, static_cast<uint8_t>(m - 1)});
          for (int i = 0; i < m; ++i) file.push_back(Sample(x + i, kHeight - 1 - y, c));
          // Literal bytes are padded to an even count to keep the stream on 16-bit words.
          if (m & 1) file.push_back(0);
          n = m;
        }
        x += n;
      }
    }
  }
  file.insert(file.end(), {7, 0});
  return file;
}

// The reader is a template argument, so each format gets its own instantiation with a direct call.
// The headless platform, with echo off, is installed before the loop and removed after it.
template <Block (*Load)(ByteSource&, const char*, int32_t*, int32_t*, uint8_t*, uint8_t*,
                        uint8_t*, PictureInfo*, const Settings&)>
void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
  HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  Settings options;
  options.showLoadProgress = 0;
  for (auto _ : state) {
    ByteSource src;
    // Each iteration gets a fresh source over the same bytes, so every pass decodes from the
    // start.
    src.OpenMemory(file.data(), file.size());
    int32_t w = 0, h = 0;
    uint8_t r[256], g[256], b[256];
    PictureInfo info{};
    Block pixels = Load(src, "bench", &w, &h, r, g, b, &info, options);
    if (pixels.empty()) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(pixels.data());
  }
  // Pixels times iterations, taken as a rate over elapsed time, gives megapixels per second.
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
  state.counters["file MB"] = double(file.size()) / 1e6;
  SetPlatform(nullptr);
}

void BM_Sun8BitRle(benchmark::State& state) {
  // The file is built once on the first call, before the timed loop.
  static const std::vector<uint8_t> file = Sun8Rle();
  Decode<LoadSunRasterFrom>(state, file);
}
void BM_Sun24Bit(benchmark::State& state) {
  static const std::vector<uint8_t> file = Sun24();
  Decode<LoadSunRasterFrom>(state, file);
}
void BM_UtahRleColour(benchmark::State& state) {
  static const std::vector<uint8_t> file = UtahColour();
  Decode<LoadUtahRLEFrom>(state, file);
}
// The reduction alone (default method) on the same picture, to tell decoding from reduction in
// the true-colour figures above.
void BM_ReductionAlone(benchmark::State& state) {
  // The same Sample picture in red, green, blue order, built once.
  static const std::vector<uint8_t> rgb = [] {
    std::vector<uint8_t> v;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) v.push_back(Sample(x, y, c));
    return v;
  }();
  HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  Settings options;
  options.showLoadProgress = 0;
  for (auto _ : state) {
    uint8_t r[256], g[256], b[256];
    Block indices;
    QuantizeTrueColor(rgb.data(), kWidth, kHeight, 256, r, g, b, indices, options.ditherMethod,
                      options);
    benchmark::DoNotOptimize(indices.data());
  }
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
  SetPlatform(nullptr);
}

BENCHMARK(BM_Sun8BitRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sun24Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtahRleColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReductionAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
