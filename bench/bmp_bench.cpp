// BMP decode and write throughput on large pictures built here (2048 x 2048).
//
// Decoding reads from memory (LoadBMPFromSource), so the numbers are the decoder's own; the
// 24-bit cases include the reduction to 256 colours by QuantizeTrueColor (exact mapping for
// a picture of 256 colours, the default Quick method for a photo-like gradient).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/bmp_reader.h"
#include "formats/bmp_writer.h"
#include "core/byte_source.h"
#include "settings/settings.h"
#include "core/picture.h"

namespace {

using namespace pixavue;

// Every test picture is 2048 x 2048, or 4,194,304 pixels, which is the 4.194304 megapixels each
// MP/s counter counts per iteration.
constexpr int32_t kSide = 2048;

// An indexed picture: one palette index per pixel, with row y starting at y * kSide, and a
// 256-entry palette held as three channel tables.
struct Picture8 {
  std::vector<uint8_t> pixels;
  uint8_t red[256], green[256], blue[256];
};

// Bands with short runs and some noise: what scanned drawings and GIF-like pictures look like.
const Picture8& SamplePicture() {
  // The lambda runs on the first call only, before any timed loop; every later call shares the
  // same object.
  static Picture8 p = [] {
    Picture8 q;
    q.pixels.resize(static_cast<size_t>(kSide) * kSide);
    uint32_t seed = 1;
    for (size_t i = 0; i < q.pixels.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      size_t x = i % kSide, y = i / kSide;
      // When bits 16 to 18 of the seed are all zero, about one pixel in eight, the pixel takes a
      // random index from the top byte. Otherwise it takes its band number, so x = 50, y = 40
      // gives 50/24 + 40/16 = 2 + 2 = 4, and runs last 24 pixels across.
      q.pixels[i] = (seed >> 16) % 8 == 0 ? static_cast<uint8_t>(seed >> 24)
                                          : static_cast<uint8_t>((x / 24 + y / 16) & 255);
    }
    // Green keeps only the low byte of c * 3, so c = 100 gives 300, stored as 44.
    for (int c = 0; c < 256; ++c) {
      q.red[c] = static_cast<uint8_t>(c);
      q.green[c] = static_cast<uint8_t>(c * 3);
      q.blue[c] = static_cast<uint8_t>(255 - c);
    }
    return q;
  }();
  return p;
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An 8-bit file written by our own writer (uncompressed or RLE8).
std::vector<uint8_t> Make8Bit(bool rle) {
  const Picture8& p = SamplePicture();
  Settings options;
  options.saveFormat = kSaveWinBmp;
  options.rleEncode = rle;
  // The writer goes through a file, so its bytes are read back and the file is removed at once;
  // the decode benchmarks then read from memory only.
  std::string path = TempPath(rle ? "pixavue-bench-rle8.bmp" : "pixavue-bench-8.bmp");
  WriteBMP(path.c_str(), p.pixels.data(), kSide, kSide, p.red, p.green, p.blue, 256, options);
  std::vector<uint8_t> bytes = ReadAll(path);
  std::remove(path.c_str());
  return bytes;
}

// A 24-bit Windows BMP: a smooth gradient (many colours), or the sample picture expanded
// through its palette (256 colours).
std::vector<uint8_t> Make24Bit(bool gradient) {
  const Picture8& p = SamplePicture();
  // Rows are padded to a multiple of 4 bytes: (6144 + 3) & ~3 = 6144, so no padding byte is added
  // at this width.
  const size_t stride = (static_cast<size_t>(kSide) * 3 + 3) & ~size_t{3};
  // 54 zeroed header bytes, 14 of file header and 40 of info header; fields not set below, such as
  // compression and colour counts, stay zero, which BMP reads as uncompressed with no palette.
  std::vector<uint8_t> f(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  // Little-endian fields: pixel data at offset 54, an info header size of 40, then width and a
  // positive height, which makes the rows bottom-up.
  put32(10, 54);
  put32(14, 40);
  put32(18, kSide);
  put32(22, kSide);
  f[26] = 1;
  f[28] = 24;
  f.resize(54 + stride * kSide, 0);
  for (int32_t y = 0; y < kSide; ++y) {
    // Loop row y goes to file row y, which a bottom-up BMP shows as picture row kSide - 1 - y.
    uint8_t* row = f.data() + 54 + stride * y;
    for (int32_t x = 0; x < kSide; ++x) {
      uint8_t r, g, b;
      if (gradient) {
        // Every channel fits a byte: x = 2047 gives 2047 * 255 / 2048 = 254, and blue peaks at
        // 4094 * 127 / 2048 = 253.
        r = static_cast<uint8_t>(x * 255 / kSide);
        g = static_cast<uint8_t>(y * 255 / kSide);
        b = static_cast<uint8_t>((x + y) * 127 / kSide);
      } else {
        uint8_t c = p.pixels[static_cast<size_t>(y) * kSide + x];
        r = p.red[c], g = p.green[c], b = p.blue[c];
      }
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
  // The total size is known only now: 54 + 6144 * 2048 = 12,582,966 bytes.
  put32(2, static_cast<uint32_t>(f.size()));
  return f;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
  g_warnings = false;
  Settings options;
  options.showLoadProgress = 0;
  uint8_t red[256], green[256], blue[256];
  for (auto _ : state) {
    // A fresh source over the same buffer in each iteration, so every decode starts at the first
    // byte.
    ByteSource src;
    src.OpenMemory(file.data(), file.size());
    int32_t w = 0, h = 0, colors = 256;
    PictureInfo info{};
    Block px =
        LoadBMPFromSource(src, "bench.bmp", &w, &h, red, green, blue, &colors, &info, options);
    if (px.empty()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(px.data());
  }
  // kIsIterationInvariantRate multiplies the per-iteration megapixels by the iteration count and
  // divides by the time.
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Decode8Bit(benchmark::State& state) {
  static const std::vector<uint8_t> file = Make8Bit(false);
  Decode(state, file);
}
void BM_DecodeRle8(benchmark::State& state) {
  static const std::vector<uint8_t> file = Make8Bit(true);
  Decode(state, file);
}
void BM_Decode24BitExact(benchmark::State& state) {
  static const std::vector<uint8_t> file = Make24Bit(false);
  Decode(state, file);
}
void BM_Decode24BitQuick(benchmark::State& state) {
  static const std::vector<uint8_t> file = Make24Bit(true);
  Decode(state, file);
}

void BM_Write(benchmark::State& state) {
  const Picture8& p = SamplePicture();
  g_warnings = false;
  Settings options;
  options.saveFormat = kSaveWinBmp;
  // Arg(0) or Arg(1) makes this 0 or 1, choosing uncompressed or RLE8 output.
  options.rleEncode = static_cast<int32_t>(state.range(0));
  // One path is overwritten by every iteration, so file creation is inside the timing; the file is
  // removed once, after the loop.
  std::string path = TempPath("pixavue-bench-write.bmp");
  for (auto _ : state) {
    if (WriteBMP(path.c_str(), p.pixels.data(), kSide, kSide, p.red, p.green, p.blue, 256,
                 options) != 0)
      state.SkipWithError("write failed");
  }
  std::remove(path.c_str());
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Decode8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24BitExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24BitQuick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->ArgName("rle")->Unit(benchmark::kMillisecond);

}  // namespace
