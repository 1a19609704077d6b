// Playing metafiles with many orders into a large picture (about 4000 x 4000 pixels): reading
// the fields, measuring, drawing with the QPainter canvas and turning the canvas into palette
// indices. "OneLine" is the fixed cost of a picture that size (canvas and pixel buffer, clearing,
// reading back); "NoCanvasWork" draws on a canvas that does nothing, to show the player's own
// share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "../tests/formats/metafile_test_writer.h"
#include "formats/metafile_reader.h"
#include "platform/canvas.h"
#include "platform/canvas_qt.h"
#include "platform/platform.h"

namespace pixavue {
namespace {

using test::MetafileWriter;
using Bytes = std::vector<uint8_t>;

constexpr int kSpan = 4000;  // units, drawn about one pixel a unit

uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// 100,000 polylines of three segments each, in 15 colours.
Bytes Lines() {
  MetafileWriter w;
  uint32_t seed = 1;
  w.Line({{0, 0}, {kSpan, kSpan}});
  for (int i = 0; i < 100000; ++i) {
    if (i % 1000 == 0) w.Color(static_cast<uint8_t>(1 + (i / 1000) % 7));
    const int x = static_cast<int>(Next(seed) % kSpan), y = static_cast<int>(Next(seed) % kSpan);
    w.Line({{x, y}, {x + 40, y + 10}, {x + 20, y + 60}, {x, y + 30}});
  }
  return w.Build();
}

// 20,000 filled and outlined boxes up to 300 units a side, every tenth with round corners.
Bytes Boxes() {
  MetafileWriter w;
  uint32_t seed = 2;
  w.Line({{0, 0}, {kSpan, kSpan}});
  for (int i = 0; i < 20000; ++i) {
    w.Color(static_cast<uint8_t>(1 + i % 7));
    const int x = static_cast<int>(Next(seed) % kSpan), y = static_cast<int>(Next(seed) % kSpan);
    const int r = i % 10 == 0 ? 40 : 0;
    w.Box(0x60, {x, y},
          {x + static_cast<int>(Next(seed) % 300), y + static_cast<int>(Next(seed) % 300)}, r, r);
  }
  return w.Build();
}

// 5,000 filled circles (areas) and 5,000 partial arcs.
Bytes Arcs() {
  MetafileWriter w;
  uint32_t seed = 3;
  w.Line({{0, 0}, {kSpan, kSpan}});
  for (int i = 0; i < 5000; ++i) {
    w.Color(static_cast<uint8_t>(1 + i % 7));
    const int x = static_cast<int>(Next(seed) % kSpan), y = static_cast<int>(Next(seed) % kSpan);
    w.BeginArea().FullArc({x, y}, (5 + Next(seed) % 100) << 16).EndArea();
    w.Move({x, y}).PartialArc({x, y}, (5 + Next(seed) % 100) << 16,
                              static_cast<int>(Next(seed) % 360), 120);
  }
  return w.Build();
}

Bytes OneLine() {
  MetafileWriter w;
  w.Line({{0, 0}, {kSpan, kSpan}});
  return w.Build();
}

class NullCanvas final : public Canvas {
 public:
  explicit NullCanvas(int32_t width) : width_(width) {}
  void Clear(uint32_t) override {}
  void StrokePolyline(const CanvasPoint*, size_t, uint32_t) override {}
  void FillPolygons(const CanvasPoint*, const size_t*, size_t, FillRule, uint32_t) override {}
  void ReadRow(int32_t, uint32_t* out) override { std::fill(out, out + width_, 0xFFFFFFu); }

 private:
  int32_t width_;
};
std::unique_ptr<Canvas> MakeNullCanvas(int32_t width, int32_t) {
  return std::make_unique<NullCanvas>(width);
}

void Play(benchmark::State& state, const Bytes& file, bool qtCanvas) {
  static HeadlessPlatform platform;
  platform.SetEcho(false);
  SetPlatform(&platform);
  if (qtCanvas) {
    InstallQtCanvas();
  } else {
    SetCanvasFactory(MakeNullCanvas);
  }
  SetDrawingArea(kSpan + 96, kSpan + 96);
  int32_t width = 0, height = 0;
  for (auto _ : state) {
    platform.Clear();
    ByteSource src;
    src.OpenMemory(file.data(), file.size());
    uint8_t red[256], green[256], blue[256];
    PictureInfo info{};
    Block pixels =
        LoadMetaFileFromSource(src, "bench.met", &width, &height, red, green, blue, &info,
                               Settings{});
    if (!pixels) state.SkipWithError(info.note);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(width) * height;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

void BM_MetafileOneLine(benchmark::State& state) {
  static const Bytes file = OneLine();
  Play(state, file, true);
}
void BM_MetafileLines(benchmark::State& state) {
  static const Bytes file = Lines();
  Play(state, file, true);
}
void BM_MetafileBoxes(benchmark::State& state) {
  static const Bytes file = Boxes();
  Play(state, file, true);
}
void BM_MetafileArcs(benchmark::State& state) {
  static const Bytes file = Arcs();
  Play(state, file, true);
}
void BM_MetafileLinesNoCanvasWork(benchmark::State& state) {
  static const Bytes file = Lines();
  Play(state, file, false);
}
BENCHMARK(BM_MetafileOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileArcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileLinesNoCanvasWork)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pixavue
