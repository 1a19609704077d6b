#include "color/order_palette.h"

#include <cstddef>
#include <string>

#include "color/system_dither.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace pixavue {

namespace {

inline uint32_t SquaredDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
  int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Pixels per palette index. Four interleaved counters keep consecutive equal pixels from
// waiting on each other's increments.
void CountPixels(const uint8_t* pixels, size_t n, uint32_t counts[256]) {
  uint32_t c[4][256] = {};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++c[0][pixels[i]];
    ++c[1][pixels[i + 1]];
    ++c[2][pixels[i + 2]];
    ++c[3][pixels[i + 3]];
  }
  for (; i < n; ++i) ++c[0][pixels[i]];
  for (int k = 0; k < 256; ++k) counts[k] = c[0][k] + c[1][k] + c[2][k] + c[3][k];
}

void Remap(uint8_t* pixels, size_t n, const uint8_t map[256]) {
  bool identity = true;
  for (int k = 0; k < 256 && identity; ++k) identity = map[k] == k;
  if (identity) return;
  for (size_t i = 0; i < n; ++i) pixels[i] = map[pixels[i]];
}

}  // namespace

int OrderPalette(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                 int32_t height, int32_t* colorCount, const Settings& options) {
  if (options.displaySystemPalette) {
    Platform& platform = CurrentPlatform();
    std::string title = platform.StatusTitle();
    int result = DitherToSystem(pixels, red, green, blue, width, height, colorCount,
                                options.showLoadProgress != 0);
    platform.SetStatusTitle(title);
    return result;
  }
  if (!pixels || width <= 0 || height <= 0) return 1;
  size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);

  uint32_t counts[256];
  CountPixels(pixels, total, counts);

  // Compaction: used indices in ascending order get the new indices 0, 1, 2, ...
  PaletteEntry entries[256];
  uint8_t compactOf[256] = {};
  int n = 0;
  for (int k = 0; k < 256; ++k) {
    if (counts[k] == 0) continue;
    PaletteEntry& e = entries[n];
    e.red = red[k];
    e.green = green[k];
    e.blue = blue[k];
    e.index = static_cast<uint8_t>(n);
    e.pixelCount = counts[k];
    compactOf[k] = static_cast<uint8_t>(n);
    ++n;
  }

  // Ordering. Ties go to the first entry in compaction order (strict comparisons).
  int order[256];
  bool chosen[256] = {};
  int first = 0;
  for (int k = 1; k < n; ++k)
    if (entries[k].pixelCount > entries[first].pixelCount) first = k;
  order[0] = first;
  chosen[first] = true;
  for (int i = 1; i < n; ++i) {
    const PaletteEntry& last = entries[order[i - 1]];
    bool byDistance = (i & 1) != 0 || i < 10;
    int pick = -1;
    for (int k = 0; k < n; ++k) {
      if (chosen[k]) continue;
      PaletteEntry& e = entries[k];
      uint32_t d = SquaredDistance(e.red, e.green, e.blue, last.red, last.green, last.blue);
      if (d < e.smallestDistance) e.smallestDistance = d;
      if (pick < 0) {
        pick = k;
      } else if (byDistance ? e.smallestDistance > entries[pick].smallestDistance
                            : e.pixelCount > entries[pick].pixelCount) {
        pick = k;
      }
    }
    order[i] = pick;
    chosen[pick] = true;
  }

  // One map from the old index straight to the final position, then one pass over the pixels.
  uint8_t positionOf[256] = {};
  for (int p = 0; p < n; ++p) {
    const PaletteEntry& e = entries[order[p]];
    positionOf[e.index] = static_cast<uint8_t>(p);
    red[p] = e.red;
    green[p] = e.green;
    blue[p] = e.blue;
  }
  uint8_t map[256];
  for (int k = 0; k < 256; ++k) map[k] = positionOf[compactOf[k]];
  Remap(pixels, total, map);
  *colorCount = n;
  return 0;
}

int ReduceColors(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                 int32_t height, int32_t* colorCount, int32_t target) {
  if (target < 1) return 1;
  if (target >= *colorCount) return 0;
  uint8_t map[256];
  for (int i = 0; i < target; ++i) map[i] = static_cast<uint8_t>(i);
  // Every index from `target` up is mapped, including any beyond the colour count, so that no
  // pixel can keep an index that is no longer counted.
  for (int i = 255; i >= target; --i) {
    uint32_t best = 200000000;
    int bestJ = 0;
    for (int j = 0; j < target; ++j) {
      uint32_t d = SquaredDistance(red[i], green[i], blue[i], red[j], green[j], blue[j]);
      if (d < best) {
        best = d;
        bestJ = j;
      }
    }
    map[i] = static_cast<uint8_t>(bestJ);
  }
  if (pixels && width > 0 && height > 0)
    Remap(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), map);
  *colorCount = target;
  return 0;
}

}  // namespace pixavue
