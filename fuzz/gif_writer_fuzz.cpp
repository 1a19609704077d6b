// libFuzzer target: GIF writer round trip. The input describes a picture (size, colour count,
// colour choice, a palette with or without repeated colours, pixels repeated from the input's
// tail); the picture is written with WriteGIF and read back with LoadGIF, and every pixel
// must come back with the colour the writer promised. Any difference aborts.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/gif_reader.h"
#include "formats/gif_writer.h"
#include "formats/reader.h"
#include "settings/settings.h"

namespace {

// A folder of our own for the output (in memory where possible), removed when the run ends.
char g_folder[64];

void RemoveFolder() {
  std::remove((std::string(g_folder) + "/out.gif").c_str());
  rmdir(g_folder);
}

std::string ScratchFile() {
  static std::string path = [] {
    std::snprintf(g_folder, sizeof g_folder, "%s/pixavue-gif-writer-fuzz-XXXXXX",
                  access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(g_folder)) abort();
    atexit(RemoveFolder);
    return std::string(g_folder) + "/out.gif";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixavue;
  if (size < 8) return 0;
  g_warnings = false;
  Settings options;
  options.showLoadProgress = 0;
  const int32_t width = 1 + ((data[0] | data[1] << 8) % 700);
  const int32_t height = 1 + data[2] % 200;
  const int32_t colors = 1 + data[3];
  static const int32_t kChoices[3] = {kSaveFullColor, kSaveGrayscale, kSaveBwDithered};
  options.saveColors = kChoices[data[4] % 3];
  // Palette from a small generator; few levels give many repeated colours to merge.
  uint8_t red[256], green[256], blue[256];
  uint32_t seed = data[5] | data[6] << 8;
  const bool fewLevels = data[7] & 1;
  for (int i = 0; i < 256; ++i) {
    uint8_t* channel[3] = {&red[i], &green[i], &blue[i]};
    for (uint8_t* c : channel) {
      seed = seed * 1664525u + 1013904223u;
      *c = fewLevels ? static_cast<uint8_t>((seed >> 24) % 3 * 127) : static_cast<uint8_t>(seed >> 24);
    }
  }
  const uint8_t* tail = data + 8;
  const size_t tailSize = size - 8;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t v = tailSize ? tail[i % tailSize] : 0;
    pixels[i] = (data[7] & 2) ? static_cast<uint8_t>(v % colors) : v;  // indices past the count too
  }

  const std::string path = ScratchFile();
  if (WriteGIF(path.c_str(), pixels.data(), width, height, red, green, blue, colors, options) != 0)
    abort();
  int32_t w = 0, h = 0, count = 0;
  uint8_t r[256], g[256], b[256];
  PictureInfo info{};
  Block back = LoadGIF(path.c_str(), &w, &h, r, g, b, &count, &info, options);
  if (!back || w != width || h != height || info.note[0] != '\0') abort();

  // The colour each picture index must show: indices past the count show entry 0.
  const bool bw = options.saveColors == kSaveBwDithered;
  const bool grey = options.saveColors == kSaveGrayscale;
  const int32_t used = bw ? 2 : colors;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = back.data() + static_cast<size_t>(height - 1 - y) * width;
    for (int32_t x = 0; x < width; ++x) {
      int v = pixels[static_cast<size_t>(y) * width + x];
      if (v >= used) v = 0;
      uint8_t want[3];
      if (bw) {
        want[0] = want[1] = want[2] = v == 1 ? 255 : 0;
      } else if (grey) {
        want[0] = want[1] = want[2] = GreyOf(red[v], green[v], blue[v]);
      } else {
        want[0] = red[v];
        want[1] = green[v];
        want[2] = blue[v];
      }
      const uint8_t p = row[x];
      if (p >= count || r[p] != want[0] || g[p] != want[1] || b[p] != want[2]) abort();
    }
  }
  return 0;
}
