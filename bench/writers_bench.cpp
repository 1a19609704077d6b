// Throughput of the PCX, Targa, PBM family, X11 bitmap and Sun raster writers on a 4000 x 3000
// picture (256 colours, and 2 colours where the writer packs bits), and of the X11 bitmap
// reader. Files go to /dev/shm when it exists, so that the figures measure the encoders
// rather than the disk (the writers still create, sync and rename their files).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/pcx_writer.h"
#include "formats/pnm_writer.h"
#include "formats/sun_writer.h"
#include "formats/targa_writer.h"
#include "formats/x11_reader.h"
#include "formats/x11_writer.h"
#include "settings/settings.h"

namespace pixavue {
namespace {

// The "MP" counter in Run is derived from these: 4000 x 3000 gives 12 megapixels per iteration.
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Pixels are row-major, one byte each, indexing the three 256-entry palette arrays.
struct Picture {
  std::vector<uint8_t> pixels;
  uint8_t red[256], green[256], blue[256];
};

// A photograph-like picture: smooth areas (runs of a few pixels) with some texture.
const Picture& Colours(int colors) {
  // Two pictures are kept for the whole run. Slot 1 holds the two-colour one and slot 0 everything
  // else, so Colours(16) returns the 256-colour picture.
  static Picture pics[2];
  Picture& p = pics[colors == 2 ? 1 : 0];
  // An empty pixel vector marks a slot not yet built. Callers fetch it before Run, so building it
  // never falls inside the timed loop.
  if (p.pixels.empty()) {
    p.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // x / 3 and y / 2 give short runs of equal values, and the (x * y) >> 9 term adds texture
        // far from the origin. Example: x = 9, y = 4 gives (21 + 10 + 0) & 255 = 31.
        int v = ((x / 3) * 7 + (y / 2) * 5 + ((x * y) >> 9)) & 255;
        // The two-colour picture keeps bit 0 of v ^ x ^ y. Example: 31 ^ 9 ^ 4 = 18, so the pixel
        // is 0.
        p.pixels[static_cast<size_t>(y) * kWidth + x] =
            static_cast<uint8_t>(colors == 2 ? ((v ^ x ^ y) & 1) : v);
      }
    for (int i = 0; i < 256; ++i) {
      p.red[i] = static_cast<uint8_t>(i);
      p.green[i] = static_cast<uint8_t>(255 - i);
      // i * 7 wraps modulo 256 through the cast.
      p.blue[i] = static_cast<uint8_t>(i * 7);
    }
    // Entries 0 and 1 become black and white, the only indices the two-colour picture uses.
    if (colors == 2) {
      p.red[0] = p.green[0] = p.blue[0] = 0;
      p.red[1] = p.green[1] = p.blue[1] = 255;
    }
  }
  return p;
}

std::string OutputPath(const char* name) {
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  // The process id keeps concurrent runs from writing the same file.
  return dir + "/pixavue-bench-" + std::to_string(getpid()) + "-" + name;
}

template <typename Write>
void Run(benchmark::State& state, const char* name, Write write) {
  g_warnings = false;
  const std::string path = OutputPath(name);
  for (auto _ : state) {
    // Any non-zero return from the writer marks the benchmark as skipped with an error.
    if (write(path.c_str()) != 0) state.SkipWithError("write failed");
  }
  // The size is that of the last iteration's output: seek to the end, and ftell gives the byte
  // count.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) {
    std::fseek(f, 0, SEEK_END);
    state.counters["file_MB"] = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);
  }
  std::remove(path.c_str());
  // kIsIterationInvariantRate multiplies the 12 by the iteration count and divides by the time,
  // which reports megapixels per second.
  state.counters["MP"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Pcx(benchmark::State& state) {
  const int colors = static_cast<int>(state.range(0));
  const Picture& p = Colours(colors);
  Run(state, "pcx", [&](const char* path) {
    return WritePCX(path, p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, colors,
                    Settings{});
  });
}
void BM_Targa(benchmark::State& state) {
  // The 0 or 1 from the registration is passed as WriteTarga's last argument.
  const int rle = static_cast<int>(state.range(0));
  const Picture& p = Colours(256);
  Settings options;
  options.saveColors = kSaveFullColor;
  Run(state, "tga", [&](const char* path) {
    return WriteTarga(path, p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, 256, options,
                      rle);
  });
}
// Arguments: colour choice, raw flag.
void BM_Pnm(benchmark::State& state) {
  const int choice = static_cast<int>(state.range(0));
  const int raw = static_cast<int>(state.range(1));
  // Only the dithered black-and-white choice gets the two-colour picture; the full-colour and
  // greyscale choices get the 256-colour one.
  const int colors = choice == kSaveBwDithered ? 2 : 256;
  const Picture& p = Colours(colors);
  Run(state, "pnm", [&](const char* path) {
    return WritePBM(path, p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, colors, choice, raw);
  });
}
void BM_X11(benchmark::State& state) {
  // WriteX11 takes no palette, so it is given the picture that holds only indices 0 and 1.
  const Picture& p = Colours(2);
  Run(state, "x11", [&](const char* path) { return WriteX11(p.pixels.data(), kWidth, kHeight, path); });
}
void BM_Sun(benchmark::State& state) {
  const int colors = static_cast<int>(state.range(0));
  const Picture& p = Colours(colors);
  Run(state, "ras", [&](const char* path) {
    return WriteSunRaster(path, p.pixels.data(), kWidth, kHeight, p.red, p.green, p.blue, colors,
                          kSaveFullColor, 1);
  });
}

void BM_X11Read(benchmark::State& state) {
  g_warnings = false;
  const Picture& p = Colours(2);
  const std::string path = OutputPath("read.x11");
  // The file is written once, outside the timed loop, and then read into memory, so the loop
  // measures parsing alone.
  if (WriteX11(p.pixels.data(), kWidth, kHeight, path.c_str()) != 0) {
    state.SkipWithError("write failed");
    return;
  }
  std::vector<uint8_t> text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  // The file is removed before timing; each iteration reads from the bytes in text.
  std::remove(path.c_str());
  int32_t width = 0, height = 0;
  uint8_t red[256], green[256], blue[256];
  for (auto _ : state) {
    // Each iteration opens a fresh memory source over the same bytes.
    ByteSource src;
    src.OpenMemory(text.data(), text.size());
    PictureInfo info{};
    Block pixels = LoadX11FromSource(src, "bench", &width, &height, red, green, blue, &info);
    if (!pixels) state.SkipWithError("no picture");
    // Keeps the decoded block from being optimised away.
    benchmark::DoNotOptimize(pixels.data());
  }
  // The size here comes from the bytes read in, not from the file.
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["MP"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Pcx)->Arg(256)->Arg(16)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Targa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// All six combinations of colour choice and raw flag.
BENCHMARK(BM_Pnm)
    ->Args({kSaveFullColor, 1})
    ->Args({kSaveFullColor, 0})
    ->Args({kSaveGrayscale, 1})
    ->Args({kSaveGrayscale, 0})
    ->Args({kSaveBwDithered, 1})
    ->Args({kSaveBwDithered, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sun)->Arg(256)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X11Read)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
