// Throughput of the TIFF reader and writer on a 4000 x 3000 picture, in memory (no file system):
// the writer for each variant and compression, the reader for the files it makes and for an
// RGB file (the RGB case includes the reduction to 256 colours).
#include <benchmark/benchmark.h>

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/tiff_reader.h"
#include "formats/tiff_writer.h"
#include "core/memory.h"
#include "settings/settings.h"

namespace pixavue {
namespace {

// 12,000,000 pixels, one palette index each.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Picture {
  std::vector<uint8_t> pixels;
  // The number of palette entries handed to the writer: 200 or 2.
  int32_t colors = 0;
  uint8_t red[256], green[256], blue[256];
};

// A smooth picture with some texture in 200 colours, or its black-and-white ordered dither.
struct Pictures {
  Picture picture[2];
};

const Picture& Source(bool bilevel) {
  // Both pictures are built together on first use, so whichever benchmark runs first pays for
  // both, outside its timing loop.
  static const Pictures pictures = [] {
    Pictures made;
    Picture* out = made.picture;
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int k = 0; k < 2; ++k) {
      out[k].colors = k ? 2 : 200;
      out[k].pixels.resize(static_cast<size_t>(kWidth) * kHeight);
      for (int i = 0; i < 256; ++i) {
        // For the bilevel picture i * 255 wraps for i above 1, but only indices 0 (black) and 1
        // (white) occur.
        out[k].red[i] = static_cast<uint8_t>(k ? i * 255 : i);
        out[k].green[i] = static_cast<uint8_t>(k ? i * 255 : 255 - i);
        out[k].blue[i] = static_cast<uint8_t>(k ? i * 255 : i * 3);
      }
    }
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // A diagonal ramp stepping every 3 columns and 5 rows, plus a texture of 0 to 7, wrapped
        // into 0..199.
        const int v = ((x / 3 + y / 5) + ((x ^ y) & 7)) % 200;
        out[0].pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(v);
        // Ordered dither: v * 16 / 200 gives 0..15, compared with the 4 x 4 Bayer threshold. For
        // example v = 100 gives 8, so the 8 cells with thresholds 0 to 7 are white.
        out[1].pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(v * 16 / 200 > kBayer[y & 3][x & 3]);
      }
    }
    return made;
  }();
  return pictures.picture[bilevel ? 1 : 0];
}

std::vector<uint8_t> Encode(bool bilevel, int32_t compression) {
  const Picture& p = Source(bilevel);
  std::vector<uint8_t> out;
  std::string error;
  EncodeTIFF(out, "bench.tif", p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, p.colors,
             kSaveFullColor, compression, &error);
  return out;
}

// MP/s counts source pixels per iteration against elapsed time; file_MB is the encoded size.
void Throughput(benchmark::State& state, size_t fileBytes) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
}

// Writer: range(0) is the compression code, range(1) 1 for the bilevel picture.
void BM_Write(benchmark::State& state) {
  g_warnings = false;
  const bool bilevel = state.range(1) != 0;
  const int32_t compression = static_cast<int32_t>(state.range(0));
  const Picture& p = Source(bilevel);
  // The output vector is kept across iterations, and its size after the last one is reported as
  // the file size.
  std::vector<uint8_t> out;
  std::string error;
  for (auto _ : state) {
    if (EncodeTIFF(out, "bench.tif", p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, p.colors,
                   kSaveFullColor, compression, &error) != 0)
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  Throughput(state, out.size());
}

void ReadFile(benchmark::State& state, const std::vector<uint8_t>& file,
              int32_t method = kDitherQuick) {
  g_warnings = false;
  Settings options;
  options.showLoadProgress = 0;
  options.ditherMethod = method;
  // Width, height and palette outputs are reused across iterations.
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  for (auto _ : state) {
    ByteSource src;
    src.OpenMemory(file.data(), file.size());
    PictureInfo info{};
    Block pixels =
        LoadTIFFFromSource(src, "bench.tif", &width, &height, red, green, blue, &info, options);
    if (!pixels) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(pixels.data());
  }
  Throughput(state, file.size());
}

// Reader of the writer's files: same arguments as BM_Write.
void BM_Read(benchmark::State& state) {
  // The file is encoded before ReadFile's loop, so only decoding is timed.
  ReadFile(state, Encode(state.range(1) != 0, static_cast<int32_t>(state.range(0))));
}

// An RGB file of 64-row LZW strips made by libtiff itself.
std::vector<uint8_t> RgbFile() {
  // libtiff writes to a named file here. A unique temporary from mkstemp is closed, filled through
  // TIFFOpen, read back whole and unlinked. Failing to create, open or read it back gives an empty
  // vector.
  char name[] = "/tmp/pixavue-tiff-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  TIFF* tif = TIFFOpen(name, "w");
  std::vector<uint8_t> out;
  if (tif) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // With 64-row strips, 3000 rows make 47 strips, and the last one holds 56 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c)
          row[3 * x + c] = static_cast<uint8_t>((x * (c + 1) / 16 + y * (3 - c) / 16 + ((x ^ y) & 15)) & 255);
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);
    // TIFFClose has written the file out, so fseek and ftell give its full size.
    if (std::FILE* f = std::fopen(name, "rb")) {
      std::fseek(f, 0, SEEK_END);
      out.resize(static_cast<size_t>(std::ftell(f)));
      std::fseek(f, 0, SEEK_SET);
      if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
      std::fclose(f);
    }
  }
  unlink(name);
  return out;
}

void BM_ReadRgbLzwQuick(benchmark::State& state) {
  // Built once, so the temporary file is made only on first use.
  static const auto file = RgbFile();
  ReadFile(state, file, kDitherQuick);
}

void Compressions(benchmark::internal::Benchmark* b) {
  // Three compressions run on the 200-colour picture and five on the bilevel one; TIFF's CCITT
  // Group 3 and 4 code only bilevel pictures.
  b->ArgNames({"compression", "bilevel"});
  for (int c : {kTiffNone, kTiffLzw, kTiffPackBits}) b->Args({c, 0});
  for (int c : {kTiffNone, kTiffLzw, kTiffPackBits, kTiffCcittGroup3, kTiffCcittGroup4}) b->Args({c, 1});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Write)->Apply(Compressions);
BENCHMARK(BM_Read)->Apply(Compressions);
BENCHMARK(BM_ReadRgbLzwQuick)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
