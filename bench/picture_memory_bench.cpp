// What a conversion of a 17.9-megapixel (5184 x 3456) picture spends on memory and copies, the
// way it was and the way it is, in one run:
// - a picture-sized block allocated and written completely: calloc in 4 KiB pages (as blocks
//   were allocated before) against Block::Allocate (its own mapping, huge pages advised), for
//   the index block (17.9 MB) and the RGB block (53.7 MB);
// - the rows of a raw PPM file read into the bottom-row-first picture: each row through the
//   reader's 100,000-byte buffer (as before) against ByteSource::ReadRows (straight into place);
// - the save of a picture as PCX to /dev/null: with the save worker's whole-picture copy (the
//   viewer's save) against taking the picture (pixconvert's save).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/memory.h"
#include "core/picture.h"
#include "formats/writer.h"
#include "settings/settings.h"
#include "shell/save_worker.h"

namespace pixavue {
namespace {

constexpr int kWidth = 5184, kHeight = 3456;
constexpr size_t kPixels = size_t{kWidth} * kHeight;

void Rate(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(state.iterations()));
}

// ---- Blocks ----------------------------------------------------------------------------------

void WriteAll(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i += 64) p[i] = static_cast<uint8_t>(i);
  benchmark::DoNotOptimize(p);
}

void BM_BlockCallocBefore(benchmark::State& state) {
  // A conversion allocates each block once, as fresh pages. A fixed mmap threshold keeps glibc
  // from keeping the freed block for the next iteration, which a single conversion never sees.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const size_t n = kPixels * static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    auto* p = static_cast<uint8_t*>(std::calloc(n, 1));
    WriteAll(p, n);
    std::free(p);
  }
  Rate(state, n);
}
BENCHMARK(BM_BlockCallocBefore)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_BlockHugePages(benchmark::State& state) {
  const size_t n = kPixels * static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    Block b = Block::Allocate(n);
    WriteAll(b.data(), n);
  }
  Rate(state, n);
}
BENCHMARK(BM_BlockHugePages)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// ---- PPM rows --------------------------------------------------------------------------------

const std::string& PpmFile() {
  static const std::string path = [] {
    std::string p = TempDirectory() + "/pixavue-picture-memory-bench.ppm";
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    std::vector<uint8_t> row(size_t{kWidth} * 3);
    for (int y = 0; y < kHeight; ++y) {
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
      std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

template <bool kStraight>
void PpmRows(benchmark::State& state) {
  const size_t rowBytes = size_t{kWidth} * 3;
  for (auto _ : state) {
    ByteSource src;
    if (!src.OpenFile(PpmFile().c_str(), 100000)) {
      state.SkipWithError("no file");
      return;
    }
    while (src.Get() != '\n') {
    }
    for (int i = 0; i < 2; ++i)
      while (src.Get() != '\n') {
      }
    Block rgb = Block::Allocate(rowBytes * kHeight);
    uint8_t* bottom = rgb.data() + (kHeight - 1) * rowBytes;
    if (kStraight) {
      for (int y = 0; y < kHeight; y += 64) {
        const int n = std::min(64, kHeight - y);
        src.ReadRows(bottom - static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(rowBytes),
                     -static_cast<ptrdiff_t>(rowBytes), rowBytes, static_cast<size_t>(n));
      }
    } else {
      for (int y = 0; y < kHeight; ++y) src.Read(bottom - static_cast<size_t>(y) * rowBytes, rowBytes);
    }
    benchmark::DoNotOptimize(rgb.data());
  }
  Rate(state, rowBytes * kHeight);
}
void BM_PpmRowsThroughBufferBefore(benchmark::State& state) { PpmRows<false>(state); }
BENCHMARK(BM_PpmRowsThroughBufferBefore)->Unit(benchmark::kMillisecond);
void BM_PpmRowsStraightIntoPlace(benchmark::State& state) { PpmRows<true>(state); }
BENCHMARK(BM_PpmRowsStraightIntoPlace)->Unit(benchmark::kMillisecond);

// ---- Save without the copy -------------------------------------------------------------------

void SaveToNull(benchmark::State& state, bool take) {
  g_warnings = false;
  Settings options;
  ApplySaveFormatWord("pcx", options);
  Block source = Block::Allocate(kPixels);
  for (size_t i = 0; i < kPixels; ++i) source[i] = static_cast<uint8_t>((i / 7) & 255);
  g_picture.width = kWidth;
  g_picture.height = kHeight;
  g_picture.colorCount = 256;
  for (int i = 0; i < 256; ++i) g_picture.red[i] = g_picture.green[i] = g_picture.blue[i] = static_cast<uint8_t>(i);
  for (auto _ : state) {
    state.PauseTiming();
    g_picture.pixels = Block::Allocate(kPixels, BlockFill::kUninitialized);
    std::memcpy(g_picture.pixels.data(), source.data(), kPixels);
    state.ResumeTiming();
    SaveJob job;
    job.path = "/dev/null";
    job.takePicture = take;
    if (SavePicture(job, options) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  g_picture.pixels.Reset();
  Rate(state, kPixels);
}
void BM_SavePcxWithCopyBefore(benchmark::State& state) { SaveToNull(state, false); }
BENCHMARK(BM_SavePcxWithCopyBefore)->Unit(benchmark::kMillisecond);
void BM_SavePcxTakingThePicture(benchmark::State& state) { SaveToNull(state, true); }
BENCHMARK(BM_SavePcxTakingThePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
