// Throughput of the GIF writer (the LZW encoder alone, and the whole writer to a file), the
// JPEG writer and the black-and-white dither, in megapixels per processor second, on a
// 12-megapixel photograph: a reference picture scaled up with bilinear interpolation and a
// little noise, reduced to 256 colours by QuantizeTrueColor (Slow: median cut with
// Floyd-Steinberg error diffusion, as a JPEG load gives it). A synthetic smooth picture and a
// flat one (a page: index 0 with a few coloured marks) show how much the content matters to LZW.
// The LZW encoder is measured beside the hash encoder it replaced ("Before"), in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "color/bw_dither.h"
#include "color/quantize.h"
#include "core/picture.h"
#include "formats/gif_writer.h"
#include "formats/jpeg_writer.h"
#include "formats/lzw.h"
#include "../tests/formats/gif_lzw_reference.h"
#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue {
namespace {

// 12,000,000 pixels, the count that Rate turns into MP/s.
constexpr int kWidth = 4000, kHeight = 3000;

// An indexed picture with its palette; colors is 256 for all three pictures.
struct Picture8 {
  std::vector<uint8_t> pixels;
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  int32_t colors = 256;
};

bool ReadPpm(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  // Only maxval 255 is accepted; fgetc takes the byte ending the header, and a short read returns
  // false.
  bool ok = std::fscanf(f, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF;
  if (ok) {
    rgb.resize(static_cast<size_t>(width) * height * 3);
    ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  }
  std::fclose(f);
  return ok;
}

// Warnings and progress off; the options the benchmarks start from.
Settings Quiet() {
  // Each call clears the global g_warnings and returns a fresh Settings that the caller may
  // change, as WriteJpeg does.
  g_warnings = false;
  Settings options;
  options.showLoadProgress = 0;
  options.displaySystemPalette = 0;
  options.checkQuantizeNeeded = 0;
  return options;
}

const Picture8& Photo() {
  // Built on the first call, outside any timed loop: the reference picture, or a 64 x 48 gradient
  // when it cannot be read, is enlarged with noise and then reduced to 256 indices.
  static Picture8 photo = [] {
    const Settings options = Quiet();
    Picture8 p;
    int sw = 0, sh = 0;
    std::vector<uint8_t> src;
    if (!ReadPpm(std::string(PIXAVUE_TESTDATA) + "/jpeg/ga_photo_baseline.jpg.ref.ppm", sw, sh, src)) {
      sw = 64;
      sh = 48;
      src.resize(64 * 48 * 3);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          uint8_t* q = &src[(y * 64 + x) * 3];
          q[0] = static_cast<uint8_t>(x * 4);
          q[1] = static_cast<uint8_t>(y * 5);
          q[2] = static_cast<uint8_t>((x + y) * 2);
        }
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
      // The source row has 8 fraction bits, like the columns below; at the bottom edge y1 stays on
      // the last row.
      const int sy = static_cast<int>(static_cast<int64_t>(y) * (sh - 1) * 256 / (kHeight - 1));
      const int y0 = sy >> 8, fy = sy & 255, y1 = y0 + 1 < sh ? y0 + 1 : y0;
      for (int x = 0; x < kWidth; ++x) {
        const int sx = static_cast<int>(static_cast<int64_t>(x) * (sw - 1) * 256 / (kWidth - 1));
        const int x0 = sx >> 8, fx = sx & 255, x1 = x0 + 1 < sw ? x0 + 1 : x0;
        for (int c = 0; c < 3; ++c) {
          auto at = [&](int xx, int yy) { return src[(static_cast<size_t>(yy) * sw + xx) * 3 + c]; };
          // Each row blend carries 8 fraction bits and the column blend adds 8 more, which >> 16
          // removes.
          const int top = at(x0, y0) * (256 - fx) + at(x1, y0) * fx;
          const int bottom = at(x0, y1) * (256 - fx) + at(x1, y1) * fx;
          // noise >> 29 is 0..7, so -4 to +3 is added before the clamp.
          noise = noise * 1664525u + 1013904223u;
          const int value = ((top * (256 - fy) + bottom * fy) >> 16) + static_cast<int>(noise >> 29) - 4;
          rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
      }
    }
    Block indices;
    // Zero means success; otherwise pixels stays empty, and the LZW benchmarks skip with "no
    // picture".
    if (QuantizeTrueColor(rgb.data(), kWidth, kHeight, 256, p.red, p.green, p.blue, indices,
                          kDitherSlow, options) == 0)
      p.pixels.assign(indices.data(), indices.data() + indices.size());
    return p;
  }();
  return photo;
}

// Smooth ramps with a little noise over 256 indices.
const Picture8& Smooth() {
  static Picture8 smooth = [] {
    Picture8 p;
    p.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    uint32_t noise = 42;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const int dx = x - kWidth / 3, dy = y - kHeight / 2;
        // At the blob centre, x = 1333 and y = 1500, the sum is 0 + 33 + 50 plus noise >> 30 (0 to
        // 3), an index of 83 to 86; larger sums wrap past 255.
        p.pixels[static_cast<size_t>(y) * kWidth + x] =
            static_cast<uint8_t>(((dx * dx + dy * dy) / 9000 + x / 40 + y / 30 + (noise >> 30)) & 255);
      }
    // Blue keeps only the low byte of i * 7.
    for (int i = 0; i < 256; ++i) {
      p.red[i] = static_cast<uint8_t>(i);
      p.green[i] = static_cast<uint8_t>(255 - i);
      p.blue[i] = static_cast<uint8_t>(i * 7);
    }
    return p;
  }();
  return smooth;
}

// A page: index 0 almost everywhere, short runs of other indices here and there.
const Picture8& Flat() {
  static Picture8 flat = [] {
    Picture8 p;
    // The palette tables are all zero, and index 0 fills the page.
    p.pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    uint32_t noise = 7;
    // Steps of 1 to 64 pixels, using the noise from the previous pass, give about 369,000 visits.
    // About a quarter of them, some 92,000, take the top byte of the noise as their index, which
    // may itself be 0.
    for (size_t i = 0; i < p.pixels.size(); i += 1 + (noise >> 26)) {
      noise = noise * 1664525u + 1013904223u;
      if ((noise >> 8) % 4 == 0) p.pixels[i] = static_cast<uint8_t>(noise >> 24);
    }
    return p;
  }();
  return flat;
}

// kIsRate divides by time, so iterations times 12 megapixels gives megapixels per second.
void Rate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

// Output sink: discards the bytes and adds their count to the size_t behind context.
bool CountBytes(void* context, const uint8_t*, size_t size) {
  *static_cast<size_t*>(context) += size;
  return true;
}

using Encoder = bool (*)(const uint8_t*, size_t, const uint8_t*, int, LzwWriteFn, void*);

// The hash encoder the child-table encoder replaced, for the before figures.
bool EncodeBefore(const uint8_t* pixels, size_t count, const uint8_t* map, int minCodeSize, LzwWriteFn write,
                  void* context) {
  // Puts the tests' reference LZW encoder under the Encoder type.
  return test::EncodeGifLzwReference(pixels, count, map, minCodeSize, write, context);
}

void LzwEncode(benchmark::State& state, const Picture8& p, Encoder encode = EncodeGifLzw) {
  if (p.pixels.empty()) {
    state.SkipWithError("no picture");
    return;
  }
  // The map sends index i to i, with a minimum code size of 8 for 256 indices.
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  size_t bytes = 0;
  for (auto _ : state) {
    // Reset in each iteration, so file_MB reports the output of one encode.
    bytes = 0;
    encode(p.pixels.data(), p.pixels.size(), identity, 8, CountBytes, &bytes);
  }
  Rate(state);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
void BM_GifLzwPhoto(benchmark::State& state) { LzwEncode(state, Photo()); }
BENCHMARK(BM_GifLzwPhoto)->Unit(benchmark::kMillisecond);
void BM_GifLzwSmooth(benchmark::State& state) { LzwEncode(state, Smooth()); }
BENCHMARK(BM_GifLzwSmooth)->Unit(benchmark::kMillisecond);
void BM_GifLzwPhotoBefore(benchmark::State& state) { LzwEncode(state, Photo(), EncodeBefore); }
BENCHMARK(BM_GifLzwPhotoBefore)->Unit(benchmark::kMillisecond);
void BM_GifLzwSmoothBefore(benchmark::State& state) { LzwEncode(state, Smooth(), EncodeBefore); }
BENCHMARK(BM_GifLzwSmoothBefore)->Unit(benchmark::kMillisecond);
void BM_GifLzwFlat(benchmark::State& state) { LzwEncode(state, Flat()); }
BENCHMARK(BM_GifLzwFlat)->Unit(benchmark::kMillisecond);
void BM_GifLzwFlatBefore(benchmark::State& state) { LzwEncode(state, Flat(), EncodeBefore); }
BENCHMARK(BM_GifLzwFlatBefore)->Unit(benchmark::kMillisecond);

// Small pictures (the hash below 2^18 pixels): the photo cut into 160 x 120 tiles, each encoded
// on its own.
void LzwTiles(benchmark::State& state, Encoder encode) {
  const Picture8& p = Photo();
  if (p.pixels.empty()) {
    state.SkipWithError("no picture");
    return;
  }
  // 25 x 25 = 625 tiles of 19,200 pixels cover 4000 x 3000 exactly, so Rate's 12 megapixels still
  // holds; the loop conditions drop partial tiles, and there are none here.
  constexpr int kTileW = 160, kTileH = 120;
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> tile(kTileW * kTileH);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int ty = 0; ty + kTileH <= kHeight; ty += kTileH)
      for (int tx = 0; tx + kTileW <= kWidth; tx += kTileW) {
        // Each tile row is copied out so the encoder gets one contiguous block.
        for (int y = 0; y < kTileH; ++y)
          std::copy_n(&p.pixels[static_cast<size_t>(ty + y) * kWidth + tx], kTileW, &tile[y * kTileW]);
        // bytes sums the output of all 625 encodes.
        encode(tile.data(), tile.size(), identity, 8, CountBytes, &bytes);
      }
  }
  Rate(state);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
void BM_GifLzwTiles(benchmark::State& state) { LzwTiles(state, EncodeGifLzw); }
BENCHMARK(BM_GifLzwTiles)->Unit(benchmark::kMillisecond);
void BM_GifLzwTilesBefore(benchmark::State& state) { LzwTiles(state, EncodeBefore); }
BENCHMARK(BM_GifLzwTilesBefore)->Unit(benchmark::kMillisecond);

// Every output goes into TempDirectory() under a fixed name.
std::string OutPath(const char* name) { return TempDirectory() + "/pixavue-writer-bench-" + name; }

void BM_WriteGifPhoto(benchmark::State& state) {
  const Settings options = Quiet();
  const Picture8& p = Photo();
  const std::string path = OutPath("photo.gif");
  for (auto _ : state) {
    if (WriteGIF(path.c_str(), p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, p.colors,
                 options) != 0) {
      state.SkipWithError("write failed");
      // break ends the loop at once after a failed write.
      break;
    }
  }
  // Removed once, after the loop; each iteration overwrites it.
  std::remove(path.c_str());
  Rate(state);
}
BENCHMARK(BM_WriteGifPhoto)->Unit(benchmark::kMillisecond);

// JPEG at the program's default options (quality 75, optimised tables, smoothing 5), and with
// neither option; colour and "Grayscale".
void WriteJpeg(benchmark::State& state, bool jpegOptions, int saveColors) {
  Settings options = Quiet();
  const Picture8& p = Photo();
  options.jpegQuality = 75;
  // One flag drives both optimised tables and smoothing, while quality and smoothing factor stay
  // fixed.
  options.jpegSaveOptimize = jpegOptions;
  options.jpegSaveSmooth = jpegOptions;
  options.jpegSmoothFactor = 5;
  options.saveColors = saveColors;
  const std::string path = OutPath("photo.jpg");
  for (auto _ : state) {
    if (writeJPEG(path.c_str(), p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, p.colors,
                  options) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  std::remove(path.c_str());
  Rate(state);
}
void BM_WriteJpegDefaults(benchmark::State& state) { WriteJpeg(state, true, kSaveFullColor); }
BENCHMARK(BM_WriteJpegDefaults)->Unit(benchmark::kMillisecond);
void BM_WriteJpegPlain(benchmark::State& state) { WriteJpeg(state, false, kSaveFullColor); }
BENCHMARK(BM_WriteJpegPlain)->Unit(benchmark::kMillisecond);
void BM_WriteJpegGrey(benchmark::State& state) { WriteJpeg(state, true, kSaveGrayscale); }
BENCHMARK(BM_WriteJpegGrey)->Unit(benchmark::kMillisecond);

void BM_BWDitherPhoto(benchmark::State& state) {
  Quiet();
  const Picture8& p = Photo();
  std::vector<uint8_t> work;
  for (auto _ : state) {
    // Indices and palette are copied from the photo with the timer paused, so every timed call
    // starts from the same input; the palette copy is the whole Picture8, pixels included, all
    // outside the timing.
    state.PauseTiming();
    work = p.pixels;
    Picture8 palette = p;
    state.ResumeTiming();
    // count starts at 256 on every call, since the call receives its address.
    int32_t count = palette.colors;
    BWDither(work.data(), kWidth, kHeight, palette.red, palette.green, palette.blue, &count);
    benchmark::DoNotOptimize(work.data());
  }
  Rate(state);
}
BENCHMARK(BM_BWDitherPhoto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
