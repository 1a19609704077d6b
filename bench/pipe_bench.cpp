// A pipe's round trip for a 17.9-megapixel picture (5184 x 3456, a reference photo decoded to
// 256 colours and enlarged): the picture written as raw PPM, `pnminvert` run on it with its
// standard input and output pointed at the two files, and its output read back (reduced to 256
// colours again). Beside it `pnminvert` alone on the same PPM, and the two file steps on their
// own, to show what the pipe adds to the filter's own time. Needs netpbm's pnminvert.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "automation/pipe.h"
#include "core/picture.h"
#include "formats/jpeg_reader.h"
#include "platform/platform.h"
#include "transform/resize.h"

namespace {

using namespace pixavue;

constexpr int32_t kWidth = 5184;
constexpr int32_t kHeight = 3456;

const IndexedPicture& Photo() {
  static const IndexedPicture* photo = [] {
    static HeadlessPlatform quiet;
    quiet.SetEcho(false);
    SetPlatform(&quiet);
    g_warnings = false;
    auto* p = new IndexedPicture;
    PictureInfo info{};
    int32_t w = 0, h = 0;
    Block small = LoadJPEG(PIXAVUE_TESTDATA "/jpeg/ga_photo_baseline.jpg", &w, &h, p->red, p->green,
                           p->blue, nullptr, &info, *SettingsSnapshot());
    if (small) {
      p->pixels = ResizePicture(small.data(), w, h, kWidth, kHeight);
    } else {  // no reference photo: a picture of every colour, spread by a hash
      CheckSwapperSpace(p->pixels, static_cast<size_t>(kWidth) * kHeight);
      for (size_t i = 0; i < p->pixels.size(); ++i) p->pixels[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
      for (int i = 0; i < 256; ++i) p->red[i] = p->green[i] = p->blue[i] = static_cast<uint8_t>(i);
    }
    p->width = kWidth;
    p->height = kHeight;
    p->colorCount = 256;
    return p;
  }();
  return *photo;
}

std::string Temp(const char* name) { return TempDirectory() + "/pixavue-pipe-bench-" + name; }

bool HavePnminvert(benchmark::State& state) {
  if (access("/usr/bin/pnminvert", X_OK) == 0) return true;
  state.SkipWithError("netpbm's pnminvert is not installed");
  return false;
}

PipeCommand Pnminvert() {
  PipeCommand command;
  PreparePipeCommand("pnminvert", "", "", command);
  return command;
}

void BM_PipeRoundTripPnminvert(benchmark::State& state) {
  if (!HavePnminvert(state)) return;
  const IndexedPicture& photo = Photo();
  const std::string in = Temp("in.ppm"), out = Temp("out.ppm");
  const PipeCommand command = Pnminvert();
  for (auto _ : state) {
    WritePipeInput(in, photo, PipeFormat::kPpm, true);
    RunPipeProgram(command, in, out, {});
    IndexedPicture result;
    if (!ReadPipeOutput(out, result, *SettingsSnapshot())) state.SkipWithError("no picture came back");
    benchmark::DoNotOptimize(result.pixels.data());
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PipeRoundTripPnminvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PnminvertAlone(benchmark::State& state) {
  if (!HavePnminvert(state)) return;
  const std::string in = Temp("in.ppm"), out = Temp("out.ppm");
  WritePipeInput(in, Photo(), PipeFormat::kPpm, true);
  const PipeCommand command = Pnminvert();
  for (auto _ : state) RunPipeProgram(command, in, out, {});
  std::remove(in.c_str());
  std::remove(out.c_str());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PnminvertAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The two steps of our own.
void BM_PipeWriteInputPpm(benchmark::State& state) {
  const std::string in = Temp("in.ppm");
  for (auto _ : state) WritePipeInput(in, Photo(), PipeFormat::kPpm, true);
  std::remove(in.c_str());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PipeWriteInputPpm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PipeReadOutputPpm(benchmark::State& state) {
  if (!HavePnminvert(state)) return;
  const std::string in = Temp("in.ppm"), out = Temp("out.ppm");
  WritePipeInput(in, Photo(), PipeFormat::kPpm, true);
  RunPipeProgram(Pnminvert(), in, out, {});
  for (auto _ : state) {
    IndexedPicture result;
    ReadPipeOutput(out, result, *SettingsSnapshot());
    benchmark::DoNotOptimize(result.pixels.data());
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PipeReadOutputPpm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
